/*
 * Runs task(i) for every index below count, on a pool of threads that share two atomic counters.
 * Each worker claims the next index with `next.fetch_add` and bumps `done` after the task returns.
 * Meanwhile the calling thread polls `done` in `watch`, and only then joins the workers. When
 * there is one thread at most and no progress line is wanted, the loop runs on the caller and no
 * thread is started.
 */
#include "cli_batch.hpp"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

namespace kwo_cli {

namespace {

using Clock = std::chrono::steady_clock;

// A batch that finishes within half a second prints nothing. After that, the line is redrawn once
// per 100 ms tick.
constexpr auto kProgressDelay = std::chrono::milliseconds(500);
constexpr auto kProgressTick = std::chrono::milliseconds(100);

// The leading carriage return moves the cursor back to the start of the line, so each call
// overwrites the previous count instead of adding a line.
void show_progress(std::string_view label, std::size_t done, std::size_t count) {
    std::string line = "\r";
    line.append(label).append(": ").append(std::to_string(done));
    line.append("/").append(std::to_string(count)).append(" files");
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fflush(stderr);
}

void clear_progress() {
    // The carriage return followed by the ANSI "erase to end of line" sequence wipes the progress
    // text, so later output starts on a clean line.
    std::fputs("\r\033[K", stderr);
    std::fflush(stderr);
}

// Waits for the workers while showing how far they got.
void watch(std::string_view label, const std::atomic<std::size_t>& done, std::size_t count) {
    const auto start = Clock::now();
    bool shown = false;
    // Relaxed loads are enough here because only the count is read. The joins that follow give the
    // ordering that makes the tasks' work visible.
    while (done.load(std::memory_order_relaxed) < count) {
        std::this_thread::sleep_for(kProgressTick);
        if (Clock::now() - start < kProgressDelay) continue;
        show_progress(label, done.load(std::memory_order_relaxed), count);
        shown = true;
    }
    if (shown) clear_progress();
}

}  // namespace

void run_parallel(std::size_t count, unsigned jobs, std::string_view label,
                  const std::function<void(std::size_t)>& task) {
    // hardware_concurrency may return 0, so the max keeps at least one thread.
    if (jobs == 0) jobs = std::max(1u, std::thread::hardware_concurrency());
    // There are never more threads than items. A count of 0 gives 0 threads, and the inline path
    // below then returns at once.
    const std::size_t threads = std::min<std::size_t>(jobs, count);
    std::atomic<std::size_t> next{0};
    std::atomic<std::size_t> done{0};
    auto work = [&] {
        // fetch_add hands each index to exactly one worker. Claims past count only end that
        // worker's loop.
        for (std::size_t i; (i = next.fetch_add(1)) < count;) {
            task(i);
            done.fetch_add(1, std::memory_order_relaxed);
        }
    };
    // Progress is shown only when there is more than one item and standard error is a terminal.
    const bool progress = count > 1 && ::isatty(STDERR_FILENO);
    // With one thread and progress wanted, one worker thread runs the items while the caller
    // watches.
    if (threads <= 1 && !progress) {
        work();
        return;
    }
    std::vector<std::thread> pool;
    pool.reserve(threads);
    for (std::size_t t = 0; t < threads; ++t) pool.emplace_back(work);
    // watch returns only once `done` reaches count, so the progress line is cleared before the
    // joins.
    if (progress) watch(label, done, count);
    for (std::thread& t : pool) t.join();
}

}  // namespace kwo_cli
