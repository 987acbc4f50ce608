#!/usr/bin/env bash
# A short mixed workload over all sixteen functions under valgrind's leak checker:
# scripts/leak-check.sh [CALLS]. Fails when valgrind finds memory definitely lost, or a
# memory error whose stack passes through the module (the interpreter's own start-up
# reports, uninitialised reads in CPython's int code, are not ours).
# The module is taken from PYTHONPATH when set, else a developer build is made.
set -euo pipefail
cd "$(dirname "$0")/.."
python="${PYTHON:-$PWD/.venv/bin/python}"
calls="${1:-1000}"
command -v valgrind >/dev/null || {
  SUDO=""
  [ "$(id -u)" -ne 0 ] && SUDO="sudo"
  $SUDO apt-get update -qq >&2
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq valgrind >&2
}
if [ -z "${PYTHONPATH:-}" ]; then
  PYTHONPATH="$(PYTHON="$python" scripts/dev-build.sh main)"
  export PYTHONPATH
fi
log="$(mktemp)"
# Plain malloc, so that every allocation of the interpreter and the module is seen.
PYTHONMALLOC=malloc valgrind --leak-check=full --show-leak-kinds=definite \
  --errors-for-leak-kinds=definite --num-callers=30 --log-file="$log" \
  "$python" tests/leak_workload.py "$calls"
grep -E "definitely lost|indirectly lost|ERROR SUMMARY" "$log"
if grep -q "definitely lost: [1-9]" "$log" || grep -q "vantrel\.cpython" "$log"; then
  echo "valgrind found a definite leak or a memory error in vantrel; report in $log" >&2
  exit 1
fi
rm -f "$log"
