#!/usr/bin/env bash
# The whole test suite: set up and install, run the C++ unit tests, then every
# Python test against the installed module and the installed kwo tool, then the suite
# again against an AddressSanitizer + UndefinedBehaviorSanitizer build, then the self-contained
# wheel in a minimal chroot (when debootstrap is there).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
cpp_build="$(PYTHON="$PWD/.venv/bin/python" scripts/dev-build.sh cpp-tests)"
"$cpp_build/kwo_cpp_tests"
# Tests run on up to four cores; the huge ones (50 MB inputs, gigabytes of memory each) one at a time.
jobs=$(( $(nproc) < 4 ? $(nproc) : 4 ))
PATH="$PWD/.venv/bin:$PATH" .venv/bin/python -m pytest -q -n "$jobs" -m "not huge" "$@"
PATH="$PWD/.venv/bin:$PATH" .venv/bin/python -m pytest -q -m huge "$@"
PYTHON="$PWD/.venv/bin/python" scripts/test-sanitize.sh -n "$jobs"
scripts/test-wheel.sh
