#!/usr/bin/env bash
# The whole test suite: the Linux build and its tests, the Windows build and
# its tests under Wine, then the Linux tests under ASan and UBSan. Installs
# what is missing first. $PELK_JOBS jobs (default: every core); the Linux
# suites run in a /dev/shm of their own when this is root.
set -uo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
source "$root/tools/common.sh"
build="${PELK_BUILD:-$root/build}"
jobs="$(pelk_jobs)" || exit 2

bash "$root/tools/build.sh" all || exit 1

status=0
linux_log="$(mktemp)"
echo "test.sh: testing $build with $jobs jobs" >&2
pelk_private_shm test.sh ctest --test-dir "$build" --output-on-failure -j "$jobs" --timeout 300 2>&1 |
  tee "$linux_log"
[ "${PIPESTATUS[0]}" -eq 0 ] || status=1

windows_log="$(mktemp)"
if [ -f "$root/tools/test-windows.sh" ]; then
  bash "$root/tools/test-windows.sh" 2>&1 | tee "$windows_log"
  [ "${PIPESTATUS[0]}" -eq 0 ] || status=1
fi

# The Linux suite again under ASan and UBSan.
sanitizer_log="$(mktemp)"
bash "$root/tools/test-sanitizers.sh" address 2>&1 | tee "$sanitizer_log"
[ "${PIPESTATUS[0]}" -eq 0 ] || status=1

# One closing line over the three runs.
count() { sed -n 's/.* tests passed, \([0-9]*\) tests failed out of \([0-9]*\).*/\1 \2/p' "$@"; }
failed=0; total=0
while read -r f t; do failed=$((failed + f)); total=$((total + t)); done < <(count "$linux_log" "$windows_log" "$sanitizer_log")
rm -f "$linux_log" "$windows_log" "$sanitizer_log"
echo
echo "all: $((total - failed)) passed, $failed failed"
[ "$total" -gt 0 ] || status=1
exit "$status"
