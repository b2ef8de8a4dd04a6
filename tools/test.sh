#!/usr/bin/env bash
# The whole test suite: the Linux build and its tests, then the Windows build
# and its tests under Wine. Installs what is missing first.
set -uo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${PELK_BUILD:-$root/build}"
jobs="$(nproc 2>/dev/null || echo 2)"

bash "$root/tools/build.sh" all || exit 1

status=0
linux_log="$(mktemp)"
(cd "$build" && ctest --output-on-failure -j "$jobs" --timeout 300) 2>&1 | tee "$linux_log"
[ "${PIPESTATUS[0]}" -eq 0 ] || status=1

windows_log="$(mktemp)"
if [ -f "$root/tools/test-windows.sh" ]; then
  bash "$root/tools/test-windows.sh" 2>&1 | tee "$windows_log"
  [ "${PIPESTATUS[0]}" -eq 0 ] || status=1
fi

# One closing line over both runs.
count() { sed -n 's/.* tests passed, \([0-9]*\) tests failed out of \([0-9]*\).*/\1 \2/p' "$@"; }
failed=0; total=0
while read -r f t; do failed=$((failed + f)); total=$((total + t)); done < <(count "$linux_log" "$windows_log")
rm -f "$linux_log" "$windows_log"
echo
echo "all: $((total - failed)) passed, $failed failed"
[ "$total" -gt 0 ] || status=1
exit "$status"
