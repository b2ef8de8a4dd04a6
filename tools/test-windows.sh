#!/usr/bin/env bash
# The Windows build (mingw-w64, x86_64) and its tests under Wine, in
# build-win/ (or $PELK_BUILD_WIN). Installs what is missing first. Wine gets
# a prefix of its own inside the build tree; its noise stays out of the
# results. Prints ctest's summary; exits nonzero when anything fails.
set -uo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${PELK_BUILD_WIN:-$root/build-win}"
source "$root/tools/common.sh"
jobs="$(pelk_jobs)" || exit 2
# Most tests wait on other processes: at least 4 at once unless told.
[ -n "${PELK_JOBS:-}" ] || [ "$jobs" -ge 4 ] || jobs=4

bash "$root/tools/setup.sh" windows || exit 1
pelk_build test-windows.sh "$build" -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake" || {
  echo "test-windows.sh: the Windows build failed" >&2
  exit 1
}

# Headless Wine with a prefix of its own: no display, no debug channels, and
# no offer to install Mono or Gecko.
export WINEPREFIX="$build/wineprefix"
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
unset DISPLAY WAYLAND_DISPLAY
if [ ! -f "$WINEPREFIX/system.reg" ]; then
  rm -rf "$WINEPREFIX"
  if ! wineboot -i >/dev/null 2>&1; then
    echo "test-windows.sh: cannot set up the Wine prefix $WINEPREFIX" >&2
    exit 1
  fi
fi
# One Wine server for the whole run, so that every short-lived test process
# does not start its own; ending it also ends anything left in the prefix.
wineserver -p >/dev/null 2>&1
trap 'wineserver -k >/dev/null 2>&1 || true' EXIT
# Wine's own background processes (services, explorer, ...) start with the
# first program of a session and inherit its output; start them here with
# none, so that they never hold a test's output open.
wineboot </dev/null >/dev/null 2>&1

echo "test-windows.sh: testing $build under Wine with $jobs jobs" >&2
cd "$build" && ctest --output-on-failure -j "$jobs" --timeout 300
