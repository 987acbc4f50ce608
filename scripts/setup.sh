#!/usr/bin/env bash
# Installs what a fresh machine lacks (Debian packages, the .venv with the Python
# tools), then builds and installs vantrel into .venv. Safe to run again.
set -euo pipefail
cd "$(dirname "$0")/.."

PACKAGES="build-essential cmake pkg-config python3-dev python3-venv libgumbo-dev libcmark-gfm-dev
libcmark-gfm-extensions-dev libicu-dev libssl-dev libsodium-dev chromium libtomlplusplus-dev"
missing=()
for p in $PACKAGES; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  SUDO=""
  [ "$(id -u)" -ne 0 ] && SUDO="sudo"
  echo "installing Debian packages: ${missing[*]}" >&2
  $SUDO apt-get update -qq >&2
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq "${missing[@]}" >&2
fi

if [ ! -x .venv/bin/python ]; then
  python3 -m venv .venv
fi
.venv/bin/python -m pip install -q --upgrade pip >&2
.venv/bin/python -m pip install -q -r requirements-dev.txt >&2
.venv/bin/python -m pip install -q --no-build-isolation . >&2
