// Times the JSON IR writer alone on a document parsed once, two ways: the exact size
// measured, a buffer of that size allocated and the JSON written into it; and the
// JSON written in one pass into a buffer grown with realloc (what the Python module
// does into its str). Prints the output size in bytes and the best time of each in
// seconds; with a third argument, writes the JSON there (to compare bytes).
//
// Build: cmake -S . -B build/bench -DCMAKE_BUILD_TYPE=Release -DVANTREL_BENCHMARKS=ON
//        cmake --build build/bench --target json_writer_bench
// Use:   json_writer_bench FILE.kwo REPEAT [OUT.json]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <fstream>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>

#include "kwo_api/api.hpp"
#include "kwo_core/json_writer.hpp"

namespace {

// A buffer that grows as the module's str does: first twice the source, then doubling.
class GrowingBuffer final : public kwo_core::JsonTarget {
public:
    explicit GrowingBuffer(std::size_t hint) : JsonTarget(kwo_core::TextForm::Utf8), hint_(hint) {}
    ~GrowingBuffer() override { std::free(data_); }
    void* grow(std::size_t used, std::size_t more, std::size_t& capacity) override {
        std::size_t want = std::max({used + more, capacity_ * 2, 2 * hint_ + 4096});
        void* moved = std::realloc(data_, want);
        if (!moved) throw std::bad_alloc();
        data_ = static_cast<char*>(moved);
        capacity = capacity_ = want;
        return data_;
    }

private:
    std::size_t hint_;
    char* data_ = nullptr;
    std::size_t capacity_ = 0;
};

double seconds_since(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::cerr << "usage: json_writer_bench FILE.kwo REPEAT [OUT.json]\n";
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    auto doc = kwo_api::parse_document(text.str());
    if (!doc.is_ok()) {
        std::cerr << argv[1] << ": " << doc.error().message << "\n";
        return 1;
    }
    int repeat = std::stoi(argv[2]);
    double best = 1e30;
    std::size_t bytes = 0;
    for (int r = 0; r < repeat; ++r) {
        auto start = std::chrono::steady_clock::now();
        kwo_core::JsonSize size = kwo_core::measure_document_json(doc.value());
        std::unique_ptr<char[]> buffer(new char[size.bytes]);
        if (!kwo_core::write_document_json(doc.value(), buffer.get(), size.bytes)) return 1;
        best = std::min(best, seconds_since(start));
        bytes = size.bytes;
        if (r == 0 && argc > 3) std::ofstream(argv[3], std::ios::binary).write(buffer.get(), size.bytes);
    }
    double best_one_pass = 1e30;
    for (int r = 0; r < repeat; ++r) {
        auto start = std::chrono::steady_clock::now();
        GrowingBuffer target(text.str().size());
        if (kwo_core::write_document_json(doc.value(), target).units != bytes) return 1;
        best_one_pass = std::min(best_one_pass, seconds_since(start));
    }
    std::printf("%zu %.6f %.6f\n", bytes, best, best_one_pass);
    return 0;
}
