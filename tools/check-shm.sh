#!/usr/bin/env bash
# The suite's check that nothing is left in /dev/shm (the ctest fixture
# shm_snapshot before every test, shm_leftovers after them all):
#   tools/check-shm.sh snapshot FILE   notes what /dev/shm holds now
#   tools/check-shm.sh check FILE      fails naming every object left there
# Under tools/test.sh the suite runs in a /dev/shm of its own
# (PELK_PRIVATE_SHM=1), empty at the start: whatever is there at the end was
# left by a test. Elsewhere the check compares against the snapshot, and so
# also counts what other processes of the machine made meanwhile.
set -euo pipefail
mode="${1:?usage: check-shm.sh snapshot|check FILE}"
file="${2:?usage: check-shm.sh snapshot|check FILE}"
dir="${PELK_SHM_DIR:-/dev/shm}"

list() { (cd "$dir" && find . -mindepth 1 -maxdepth 1 -printf '%P\n' | LC_ALL=C sort); }

case "$mode" in
  snapshot)
    if [ "${PELK_PRIVATE_SHM:-}" = 1 ]; then : >"$file"; else list >"$file"; fi
    ;;
  check)
    if [ "${PELK_PRIVATE_SHM:-}" = 1 ]; then
      how="in the suite's own $dir"
      left="$(list)"
    else
      how="in $dir since the suite's snapshot (not a private $dir: objects other processes made meanwhile count too)"
      [ -f "$file" ] || { echo "check-shm: no snapshot $file" >&2; exit 1; }
      left="$(LC_ALL=C comm -13 "$file" <(list))"
    fi
    if [ -n "$left" ]; then
      echo "check-shm: left $how:"
      while IFS= read -r name; do
        echo "  $name ($(stat -c '%s bytes, owner %U' "$dir/$name" 2>/dev/null || echo gone))"
      done <<<"$left"
      exit 1
    fi
    echo "check-shm: nothing left $how"
    ;;
  *) echo "check-shm: unknown mode '$mode' (snapshot or check)" >&2; exit 2 ;;
esac
