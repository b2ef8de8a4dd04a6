#!/usr/bin/env bash
# Configures and builds the Linux tree in build/ (or $PELK_BUILD), installing
# missing dependencies first, with $PELK_JOBS jobs (default: every core). A
# line a phase on standard error, the build's full output only when it fails.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
source "$root/tools/common.sh"
build="${PELK_BUILD:-$root/build}"

bash "$root/tools/setup.sh" "${1:-linux}"
pelk_build build.sh "$build" -DCMAKE_BUILD_TYPE=Release || {
  echo "build.sh: the Linux build failed" >&2
  exit 1
}
