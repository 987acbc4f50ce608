// Times the JSON IR writer alone on a document parsed once: per run, the exact size
// is measured, a buffer of that size allocated and the JSON written into it (what
// the Python module does into its str). Prints the output size in bytes and the best
// time in seconds; with a third argument, writes the JSON there (to compare bytes).
//
// Build: cmake -S . -B build/bench -DCMAKE_BUILD_TYPE=Release -DVANTREL_BENCHMARKS=ON
//        cmake --build build/bench --target json_writer_bench
// Use:   json_writer_bench FILE.kwo REPEAT [OUT.json]
#include <chrono>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>

#include "kwo_api/api.hpp"
#include "kwo_core/json_writer.hpp"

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
        double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        best = seconds < best ? seconds : best;
        bytes = size.bytes;
        if (r == 0 && argc > 3) std::ofstream(argv[3], std::ios::binary).write(buffer.get(), size.bytes);
    }
    std::printf("%zu %.6f\n", bytes, best);
    return 0;
}
