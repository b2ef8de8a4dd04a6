#!/usr/bin/env bash
# Installs what the build and the tests need on a Debian machine, once.
# Safe to run again: it only installs what is missing.
#   tools/setup.sh [linux|windows|all]     (default: all)
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
what="${1:-all}"
deps="${PELK_DEPS:-$root/.deps}"

need_linux=(cmake g++ make pkg-config libgtest-dev libgmock-dev libbenchmark-dev
            nlohmann-json3-dev libssl-dev libuv1 libicu72 libicu-dev libc-ares2 libnghttp2-14
            libbrotli1 zlib1g clang libclang-rt-14-dev)
need_windows=(cmake make binutils-mingw-w64-x86-64 g++-mingw-w64-x86-64-posix wine wine64 duktape-dev googletest)

missing=()
want=()
case "$what" in
  linux) want=("${need_linux[@]}") ;;
  windows) want=("${need_windows[@]}") ;;
  all) want=("${need_linux[@]}" "${need_windows[@]}") ;;
  *) echo "setup.sh: unknown target '$what' (linux, windows or all)" >&2; exit 2 ;;
esac
for p in "${want[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

as_root() { if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi; }

updated=0
apt_update() {
  if [ "$updated" -eq 0 ]; then
    as_root apt-get update -qq </dev/null
    updated=1
  fi
}

if [ "${#missing[@]}" -gt 0 ]; then
  echo "setup: installing ${missing[*]}"
  apt_update
  as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends \
    "${missing[@]}" </dev/null >/dev/null
fi

# V8 comes from Debian's libnode. Installing libnode-dev through apt
# conflicts with the machine's own Node.js, so the two packages are unpacked
# into a folder of the project instead.
if [ "$what" != windows ] && [ ! -f "$deps/libnode/usr/include/node/v8.h" ]; then
  echo "setup: unpacking libnode into $deps/libnode"
  apt_update
  tmp="$(mktemp -d)"
  (cd "$tmp" && apt-get download -qq libnode108 libnode-dev </dev/null 2>/dev/null)
  mkdir -p "$deps/libnode"
  for deb in "$tmp"/*.deb; do dpkg-deb -x "$deb" "$deps/libnode"; done
  rm -rf "$tmp"
  test -f "$deps/libnode/usr/include/node/v8.h"
fi
