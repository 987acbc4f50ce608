#!/usr/bin/env bash
# The main job: set up, then compile every skill in examples/ to every output format
# with the kwo command line, and lint and security-scan them (text and SARIF reports).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
kwo=.venv/bin/kwo
out=build/demo
rm -rf "$out"

# kwo exits 1 when a check fails (findings are the point of the demo) and 2 on an error.
allow_findings() {
  local status=0
  "$@" || status=$?
  if [ "$status" -gt 1 ]; then exit "$status"; fi
  if [ "$status" -eq 1 ]; then echo "(exit code 1: a check failed)"; fi
}

for format in html markdown lml lml-compact lml-conservative lml-moderate lml-aggressive json; do
  "$kwo" compile --to "$format" -o "$out/$format" examples/
done
echo "== kwo compile: examples/ in every format, under $out/"
(cd "$out" && find . -type f | sort | sed 's|^\./|  |')

echo
echo "== $out/lml-compact/deploy-service.lml"
cat "$out/lml-compact/deploy-service.lml"
echo

echo "== kwo lint examples/"
allow_findings "$kwo" lint examples/
echo
echo "== kwo scan examples/"
allow_findings "$kwo" scan examples/

"$kwo" lint --sarif -o "$out/lint.sarif" examples/ || [ $? -eq 1 ]
"$kwo" scan --sarif -o "$out/scan.sarif" examples/ || [ $? -eq 1 ]
echo
echo "== SARIF 2.1.0 reports for code scanning: $out/lint.sarif, $out/scan.sarif"
