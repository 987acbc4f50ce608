#!/usr/bin/env bash
# Proves the wheel is self-contained: builds it, creates a minimal Debian chroot holding only
# python3 and python3-venv (no compiler, no Gumbo, cmark-gfm, ICU or OpenSSL packages), installs
# the wheel into a venv there without any index, and runs the kwo command and the module.
# Needs debootstrap and root (chroot); without them it says why and skips.
set -euo pipefail
cd "$(dirname "$0")/.."
if ! command -v debootstrap >/dev/null; then
  echo "wheel test skipped: debootstrap is not installed (apt-get install debootstrap)"; exit 0
fi
if [ "$(id -u)" -ne 0 ]; then
  echo "wheel test skipped: creating a chroot needs root"; exit 0
fi

wheel="$(scripts/build-wheel.sh)"
echo "wheel: $(basename "$wheel") $(du -k "$wheel" | cut -f1) KiB"

root="$PWD/build/wheel-chroot"
suite="$(. /etc/os-release && echo "${VERSION_CODENAME:-bookworm}")"
mirror="${DEBIAN_MIRROR:-http://deb.debian.org/debian}"
if [ ! -x "$root/usr/bin/python3" ]; then
  rm -rf "$root"
  debootstrap --variant=minbase --include=python3,python3-venv "$suite" "$root" "$mirror" \
    > build/wheel-chroot.log 2>&1 || { tail -20 build/wheel-chroot.log; exit 1; }
fi
# python3 itself brings libcrypto (its ssl module); the module carries its own copy regardless.
for lib in libgumbo.so.1 libcmark-gfm.so.0.29.0.gfm.6 libicuuc.so.72; do
  if [ -n "$(find "$root/usr/lib" -name "$lib" -print -quit)" ]; then
    echo "the chroot is not minimal: it holds $lib"; exit 1
  fi
done

rm -rf "$root/opt/wheel" "$root/opt/venv"
mkdir -p "$root/opt/wheel"
cp "$wheel" "$root/opt/wheel/"
cp examples/*.kwo "$root/opt/wheel/"
cp tests/wheel_smoke.py "$root/opt/wheel/"
# The loader finds the command's bundled libraries relative to /proc/self/exe.
mount -t proc proc "$root/proc"
trap 'umount "$root/proc"' EXIT
chroot "$root" /usr/bin/env -i PATH=/usr/bin:/bin HOME=/root /bin/sh -euc '
  python3 -m venv /opt/venv
  /opt/venv/bin/pip install -q --no-index /opt/wheel/*.whl
  cd /opt/wheel
  /opt/venv/bin/python wheel_smoke.py /opt/venv/bin/kwo
'
echo "wheel test passed"
