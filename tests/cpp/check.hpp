#pragma once
// The small harness of the C++ unit tests: checks that count failures, and a runner
// that puts a body on a thread with a small stack (any recursion per nesting level
// would overflow it).
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include <pthread.h>

namespace kwo_test {

inline int& failure_count() {
    static int count = 0;
    return count;
}

inline void check(bool ok, const char* what) {
    if (ok) return;
    ++failure_count();
    std::fprintf(stderr, "FAIL %s\n", what);
}

inline void check_eq(const std::string& got, const std::string& want, const char* what) {
    if (got == want) return;
    ++failure_count();
    std::fprintf(stderr, "FAIL %s\n--- got:\n%s\n--- want:\n%s\n", what, got.c_str(), want.c_str());
}

// The characters of UTF-8 text, for comparing with what a writer wrote in units.
inline std::vector<std::uint32_t> code_points(const std::string& text) {
    std::vector<std::uint32_t> out;
    for (std::size_t i = 0; i < text.size();) {
        auto b = static_cast<unsigned char>(text[i]);
        std::size_t length = b < 0x80 ? 1 : b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : 2;
        std::uint32_t c = length == 1 ? b : b & (0x7F >> length);
        for (std::size_t k = 1; k < length; ++k) c = (c << 6) | (text[i + k] & 0x3F);
        out.push_back(c);
        i += length;
    }
    return out;
}

template <class F>
void on_small_stack(F body, std::size_t bytes = 64 * 1024) {
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    pthread_attr_setstacksize(&attr, bytes);
    pthread_t thread;
    auto trampoline = [](void* arg) -> void* {
        (*static_cast<F*>(arg))();
        return nullptr;
    };
    pthread_create(&thread, &attr, trampoline, &body);
    pthread_join(thread, nullptr);
    pthread_attr_destroy(&attr);
}

}  // namespace kwo_test
