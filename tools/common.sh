# Shared by the build and test scripts (sourced, not run):
#   pelk_jobs              the job count: $PELK_JOBS, or the number of cores
#   pelk_build NAME DIR [CMAKE_ARGS...]
#                          configures and builds DIR from the tree, a line a
#                          phase (and the build's own progress when it takes
#                          long) on standard error, the whole output in a log
#                          shown only when something fails
#   pelk_private_shm NAME CMD...
#                          runs CMD with a /dev/shm of its own (an empty tmpfs
#                          in a private mount namespace) when this is root and
#                          the kernel allows it, with PELK_PRIVATE_SHM=1 set;
#                          otherwise runs CMD as it is; says which on
#                          standard error

pelk_root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

pelk_jobs() {
  local jobs="${PELK_JOBS:-}"
  if [ -z "$jobs" ]; then
    nproc 2>/dev/null || echo 2
  elif [[ "$jobs" =~ ^[1-9][0-9]*$ ]]; then
    echo "$jobs"
  else
    echo "PELK_JOBS must be a positive whole number, not '$jobs'" >&2
    return 1
  fi
}

# Copies the build's output into $1 and shows, once the build has run for a
# few seconds, its progress at every tenth (make's "[ 40%]", ninja's
# "[12/300]").
pelk_progress() {
  local log="$1" name="$2" line pct shown=0 start="$SECONDS"
  while IFS= read -r line; do
    printf '%s\n' "$line" >>"$log"
    pct=""
    if [[ "$line" =~ ^\[\ *([0-9]+)%\] ]]; then
      pct="${BASH_REMATCH[1]}"
    elif [[ "$line" =~ ^\[([0-9]+)/([1-9][0-9]*)\] ]]; then
      pct=$((BASH_REMATCH[1] * 100 / BASH_REMATCH[2]))
    fi
    if [ -n "$pct" ] && [ $((pct / 10 * 10)) -gt "$shown" ] &&
       [ $((SECONDS - start)) -ge 5 ]; then
      shown=$((pct / 10 * 10))
      echo "$name: building, $pct%" >&2
    fi
  done
}

pelk_build() {
  local name="$1" build="$2" jobs log
  shift 2
  jobs="$(pelk_jobs)" || return 1
  log="$(mktemp)"
  echo "$name: configuring $build" >&2
  if ! cmake -S "$pelk_root" -B "$build" "$@" >"$log" 2>&1; then
    tail -n 60 "$log" >&2
    echo "$name: configuring $build failed (full log: $log)" >&2
    return 1
  fi
  echo "$name: building $build with $jobs jobs" >&2
  cmake --build "$build" -j "$jobs" 2>&1 | pelk_progress "$log" "$name"
  if [ "${PIPESTATUS[0]}" -ne 0 ]; then
    tail -n 60 "$log" >&2
    echo "$name: building $build failed (full log: $log)" >&2
    return 1
  fi
  rm -f "$log"
}

pelk_private_shm() {
  local name="$1"
  shift
  if [ "$(id -u)" -eq 0 ] &&
     unshare --mount --propagation private \
       mount -t tmpfs -o mode=1777 tmpfs /dev/shm >/dev/null 2>&1; then
    echo "$name: testing in a /dev/shm of its own" >&2
    unshare --mount --propagation private bash -c \
      'mount -t tmpfs -o mode=1777 tmpfs /dev/shm && PELK_PRIVATE_SHM=1 exec "$@"' \
      bash "$@"
  else
    echo "$name: testing in the machine's /dev/shm (not root, or no private mount namespace): leftovers are what is new since the start" >&2
    "$@"
  fi
}
