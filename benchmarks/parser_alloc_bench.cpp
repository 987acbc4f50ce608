// Counts the heap allocations of the KWO parser, and of compile's HTML page on top of
// it, per unit of a document (a unit is what opens with a top-level "@section[" line,
// as in bench_parse.py's generated document); prints the best time of each too.
//
// Build: cmake -S . -B build/bench -DCMAKE_BUILD_TYPE=Release -DVANTREL_BENCHMARKS=ON
//        cmake --build build/bench --target parser_alloc_bench
// Use:   parser_alloc_bench FILE.kwo [REPEAT]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <new>
#include <sstream>
#include <string>

#include "kwo_api/streamed.hpp"
#include "kwo_parser/parse.hpp"

namespace {

std::size_t g_allocations = 0;
std::size_t g_bytes = 0;

void* counted(std::size_t size) {
    ++g_allocations;
    g_bytes += size;
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}

// Takes the blocks and drops them, as a writer that has written them would.
class NullSink final : public kwo_parser::DocumentSink {
public:
    void header(const kwo_core::StringMap&) override {}
    void block(const kwo_core::Block&) override { ++blocks; }
    std::size_t blocks = 0;
};

std::size_t count_units(const std::string& source) {
    std::size_t units = source.compare(0, 9, "@section[") == 0 ? 1 : 0;
    for (std::size_t at = source.find("\n@section["); at != std::string::npos; at = source.find("\n@section[", at + 1))
        ++units;
    return std::max<std::size_t>(units, 1);
}

template <class Run>
void measure(const char* name, std::size_t units, std::size_t bytes, int repeat, Run run) {
    double best = 1e300;
    std::size_t allocations = 0, allocated = 0;
    for (int i = 0; i < repeat; ++i) {
        std::size_t before = g_allocations, bytes_before = g_bytes;
        auto start = std::chrono::steady_clock::now();
        run();
        double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        best = std::min(best, seconds);
        allocations = g_allocations - before;
        allocated = g_bytes - bytes_before;
    }
    std::printf("%-8s %8.1f allocations/unit  %9.0f bytes/unit  best %7.2f ms  %6.1f MB/s\n", name,
                static_cast<double>(allocations) / static_cast<double>(units),
                static_cast<double>(allocated) / static_cast<double>(units), best * 1e3,
                static_cast<double>(bytes) / best / 1e6);
}

}  // namespace

void* operator new(std::size_t size) { return counted(size); }
void* operator new[](std::size_t size) { return counted(size); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "use: parser_alloc_bench FILE.kwo [REPEAT]\n");
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    std::stringstream buffer;
    buffer << in.rdbuf();
    std::string source = buffer.str();
    int repeat = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;
    std::size_t units = count_units(source);
    std::printf("%zu bytes, %zu units\n", source.size(), units);
    measure("parse", units, source.size(), repeat, [&] {
        NullSink sink;
        kwo_parser::parse_to(source, sink);
    });
    measure("compile", units, source.size(), repeat, [&] { (void)kwo_api::compile_html(source); });
    return 0;
}
