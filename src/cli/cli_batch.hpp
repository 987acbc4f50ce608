#pragma once
// Runs one task per input on a pool of threads. The library is pure (every call
// builds and drops its own values), so the tasks share nothing and need no locks.
#include <cstddef>
#include <functional>
#include <string_view>

namespace kwo_cli {

// Calls task(i) for every i below `count`, on up to `jobs` threads (0: one per
// core). While a batch runs for more than half a second and standard error is a
// terminal, a progress line is kept up to date there. `task` must not throw.
void run_parallel(std::size_t count, unsigned jobs, std::string_view label,
                  const std::function<void(std::size_t)>& task);

}  // namespace kwo_cli
