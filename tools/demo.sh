#!/usr/bin/env bash
# The main job: builds what is missing, then lets the host simulator drive the
# product sub-process through the demo scenario, printing its transcript.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${PELK_BUILD:-$root/build}"

bash "$root/tools/build.sh" linux
exec "$build/bin/hostsim" "$root/examples/demo/scenario.json"
