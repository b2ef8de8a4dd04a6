#!/usr/bin/env bash
# Configures and builds the Linux tree in build/ (or $PELK_BUILD), installing
# missing dependencies first. Quiet unless something fails.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${PELK_BUILD:-$root/build}"
jobs="$(nproc 2>/dev/null || echo 2)"

bash "$root/tools/setup.sh" "${1:-linux}"
log="$(mktemp)"
if ! { cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release &&
       cmake --build "$build" -j "$jobs"; } >"$log" 2>&1; then
  tail -n 60 "$log" >&2
  echo "build.sh: the Linux build failed (full log: $log)" >&2
  exit 1
fi
rm -f "$log"
