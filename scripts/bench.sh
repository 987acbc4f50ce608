#!/usr/bin/env bash
# Runs every benchmark under benchmarks/ (installs the peer libraries first).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
.venv/bin/python -m pip install -q -r requirements-bench.txt >&2
for b in benchmarks/bench_*.py; do
  echo "== $b"
  .venv/bin/python "$b"
done
