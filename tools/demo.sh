#!/usr/bin/env bash
# The main job: builds what is missing, then lets the host simulator drive the
# product sub-process through the demo scenarios, printing their transcripts:
# a page with a child frame in one renderer, then a cross-site child frame in
# a renderer of its own (its main frame lives in another process).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${PELK_BUILD:-$root/build}"

bash "$root/tools/build.sh" linux
for scenario in scenario.json cross_site.json; do
  echo "== examples/demo/$scenario" >&2
  "$build/bin/hostsim" "$root/examples/demo/$scenario"
done
