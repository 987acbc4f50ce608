#!/usr/bin/env bash
# Developer build into build/dev-NAME (no install): prints the folder holding the module.
# Use: PYTHONPATH=$(scripts/dev-build.sh NAME) .venv/bin/python -m pytest tests/test_x.py
set -euo pipefail
cd "$(dirname "$0")/.."
name="${1:-main}"
dir="build/dev-$name"
cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DPython_EXECUTABLE="${PYTHON:-$PWD/.venv/bin/python}" ${CMAKE_EXTRA:-} >&2
cmake --build "$dir" >&2
echo "$PWD/$dir"
