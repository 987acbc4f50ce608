#!/usr/bin/env bash
# The whole pytest suite against an AddressSanitizer + UndefinedBehaviorSanitizer build
# of the module and the kwo tool (gcc). Extra arguments go to pytest. Tests marked
# `huge` and `browser` are left out: 50 MB inputs and HTML nested 100,000 deep cost minutes each under
# the sanitizers, and resident memory means nothing with the sanitizer's allocator (the
# million-call leak run); the plain run covers them.
set -euo pipefail
cd "$(dirname "$0")/.."
python="${PYTHON:-$PWD/.venv/bin/python}"
export PATH="$(dirname "$python"):$PATH"  # the venv's cmake and ninja, when it has them
build="$(PYTHON="$python" CMAKE_EXTRA="-DVANTREL_SANITIZE=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo" \
  scripts/dev-build.sh sanitize)"

# CPython itself is not built with the sanitizers: the runtime must come first in the
# process, and the interpreter's own allocations at exit are not ours to report.
export LD_PRELOAD="$(g++ -print-file-name=libasan.so)"
export ASAN_OPTIONS="detect_leaks=0:abort_on_error=1:strict_string_checks=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
# sanitize/ scales the small thread stacks of the deep-input tests to the larger frames.
export PYTHONPATH="$build:$PWD/scripts/sanitize${PYTHONPATH:+:$PYTHONPATH}"
export KWO_BIN="$build/kwo"
# The installed module must not shadow the sanitizer build.
"$python" -c "import sys, vantrel; sys.exit(not vantrel.__file__.startswith('$build/'))"
"$python" -m pytest -q -p no:cacheprovider -m "not huge and not browser" "$@"
