#!/usr/bin/env bash
# Builds a self-contained wheel for the running CPython into dist/: the module and the kwo
# command link Gumbo, cmark-gfm, ICU, libcrypto, libsodium and the C++ runtime statically, and auditwheel
# checks the result against the manylinux policy of this machine's glibc and tags it.
# Use: scripts/build-wheel.sh            (prints the path of the wheel)
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh >&2
.venv/bin/python -m pip install -q -r requirements-wheel.txt >&2

raw="build/wheel-raw"
rm -rf build/static-*
rm -rf "$raw" dist
mkdir -p "$raw" dist
# The licenses of the libraries linked in or carried: their Debian copyright files.
licenses="build/third-party-licenses"
rm -rf "$licenses"
mkdir -p "$licenses"
for pkg in libgumbo-dev libcmark-gfm-dev libcmark-gfm-extensions-dev libicu-dev libssl-dev libsodium-dev \
           libtomlplusplus-dev libstdc++6; do
  [ -f "/usr/share/doc/$pkg/copyright" ] && cp "/usr/share/doc/$pkg/copyright" "$licenses/$pkg.copyright"
done

.venv/bin/python -m pip wheel -q --no-build-isolation --no-deps . -w "$raw" \
  -C cmake.define.VANTREL_STATIC_DEPS=ON -C 'build-dir=build/static-{wheel_tag}' >&2

PATH="$PWD/.venv/bin:$PATH" .venv/bin/auditwheel repair -w dist "$raw"/*.whl >&2
wheel=$(ls dist/*.whl)
PATH="$PWD/.venv/bin:$PATH" .venv/bin/auditwheel show "$wheel" >&2
echo "$PWD/$wheel"
