#!/usr/bin/env bash
# The Linux suite under sanitizers: builds build-asan (ASan + UBSan) or
# build-tsan (TSan) with everything instrumented, and runs ctest there.
#   tools/test-sanitizers.sh [address|thread]      (default: address)
# V8's own exit-time allocations are suppressed in tools/sanitizers/lsan.supp,
# races inside V8's uninstrumented job platform in tools/sanitizers/tsan.supp.
set -uo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
kind="${1:-address}"
case "$kind" in
  address) sanitize=address,undefined; build="${PELK_BUILD_ASAN:-$root/build-asan}" ;;
  thread) sanitize=thread; build="${PELK_BUILD_TSAN:-$root/build-tsan}" ;;
  *) echo "test-sanitizers.sh: unknown kind '$kind' (address or thread)" >&2; exit 2 ;;
esac
source "$root/tools/common.sh"
jobs="$(pelk_jobs)" || exit 2

bash "$root/tools/setup.sh" linux || exit 1
pelk_build test-sanitizers.sh "$build" -DCMAKE_BUILD_TYPE=Release -DPELK_SANITIZE="$sanitize" || {
  echo "test-sanitizers.sh: the $kind build failed" >&2
  exit 1
}

export LSAN_OPTIONS="suppressions=$root/tools/sanitizers/lsan.supp:print_suppressions=0"
# The tests' preloaded shims (no pidfd, scripted draws, no thread) load
# before the sanitizer's runtime; they define nothing it intercepts.
export ASAN_OPTIONS="detect_leaks=1:verify_asan_link_order=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
# The hand-off's SIGBUS guard leaves its handler with siglongjmp, after
# which TSan still counts the code as running inside the handler.
export TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1:report_signal_unsafe=0:suppressions=$root/tools/sanitizers/tsan.supp"
# The build against a CEF distribution and the installed bundle are the
# plain suite's business.
exclude='CefRootBuild|hostsim_install'
echo "test-sanitizers.sh: testing $build with $jobs jobs" >&2
pelk_private_shm test-sanitizers.sh \
  ctest --test-dir "$build" --output-on-failure -j "$jobs" --timeout 600 -E "$exclude"
