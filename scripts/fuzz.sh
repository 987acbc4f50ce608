#!/usr/bin/env bash
# Builds the libFuzzer targets (clang, ASan + UBSan + LeakSanitizer) and runs each for
# SECONDS, JOBS targets at a time: scripts/fuzz.sh SECONDS [JOBS] [TARGET...]
# Work, corpora, logs and any crash inputs go to build/fuzz-work/ (FUZZ_WORK; the build
# goes to FUZZ_BUILD, default build/fuzz). Exits non-zero when a
# target found a crash, a leak or a sanitizer report.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:?usage: scripts/fuzz.sh SECONDS [JOBS] [TARGET...]}"
jobs="${2:-4}"
shift $(( $# >= 2 ? 2 : 1 ))

if ! command -v clang++ >/dev/null || ! ls /usr/lib/llvm-*/lib/clang/*/lib/linux/libclang_rt.fuzzer-x86_64.a >/dev/null 2>&1; then
  SUDO=""
  [ "$(id -u)" -ne 0 ] && SUDO="sudo"
  $SUDO apt-get update -qq >&2
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq clang libclang-rt-14-dev >&2
fi

build="${FUZZ_BUILD:-build/fuzz}"
work="${FUZZ_WORK:-build/fuzz-work}"
CC=clang CXX=clang++ cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DVANTREL_FUZZ=ON -DPython_EXECUTABLE="${PYTHON:-$(command -v python3)}" >&2
cmake --build "$build" >&2

targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  for t in "$build"/fuzz/fuzz_*; do targets+=("$(basename "$t" | sed 's/^fuzz_//')"); done
fi

rm -rf "$work"
mkdir -p "$work"
fuzz/seeds.sh "$work" "$build/fuzz/seed_json"

run_target() {
  local target="$1" dict="fuzz/kwo.dict"
  case "$target" in
    json_ir) dict="fuzz/json.dict" ;;
    import_*) dict="" ;;
  esac
  mkdir -p "$work/$target/corpus" "$work/$target/crashes"
  "$build/fuzz/fuzz_$target" -max_total_time="$seconds" -max_len=65536 -timeout=30 \
    -rss_limit_mb=4096 -print_final_stats=1 ${dict:+-dict=$dict} \
    -artifact_prefix="$work/$target/crashes/" \
    "$work/$target/corpus" "$work/$target/seeds" > "$work/$target.log" 2>&1
}
export -f run_target
export build work seconds

status=0
printf '%s\n' "${targets[@]}" | xargs -P "$jobs" -I{} bash -c 'run_target {}' || status=1

printf '%-18s %12s %10s %8s %s\n' target executions exec/s corpus result
for target in "${targets[@]}"; do
  log="$work/$target.log"
  runs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$log" | grep -o '[0-9]*$' || true)
  speed=$(grep -o 'stat::average_exec_per_sec: *[0-9]*' "$log" | grep -o '[0-9]*$' || true)
  corp=$(grep -o 'corp: [0-9]*' "$log" | tail -1 | grep -o '[0-9]*' || true)
  result=ok
  if ls "$work/$target/crashes/"* >/dev/null 2>&1 || grep -q 'ERROR: \|runtime error:' "$log"; then
    result="FAILED (see $log)"
    status=1
  fi
  printf '%-18s %12s %10s %8s %s\n' "$target" "${runs:-?}" "${speed:-?}" "${corp:-?}" "$result"
done
exit $status
