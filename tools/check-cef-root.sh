#!/usr/bin/env bash
# Builds the product the way a user with a CEF 118 binary distribution does
# (-DCEF_ROOT=...), through the same CMake code as the default build, and
# runs it. The distribution is assembled in a temporary folder from the one
# in ../shared (headers, CMake support, wrapper) with the stand-in's libcef
# as its Release/libcef.so and empty files for CEF's other runtime files;
# the executable then runs a hostsim scenario beside that libcef.
#   tools/check-cef-root.sh BUILD_DIR     (BUILD_DIR: a built Linux tree)
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$(cd "${1:?usage: check-cef-root.sh BUILD_DIR}" && pwd)"
dist_src="$(sed -n 's/^CEF_ROOT:PATH=//p' "$build/CMakeCache.txt")"
source "$root/tools/common.sh"
jobs="$(pelk_jobs)"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

dist="$work/cef_binary"
mkdir -p "$dist/Release" "$dist/Resources/locales"
for part in include cmake libcef_dll CMakeLists.txt; do
  ln -s "$dist_src/$part" "$dist/$part"
done
cp "$build/bin/libcef.so" "$dist/Release/libcef.so"
for f in chrome-sandbox libEGL.so libGLESv2.so libvk_swiftshader.so libvulkan.so.1 \
         snapshot_blob.bin v8_context_snapshot.bin vk_swiftshader_icd.json; do
  : >"$dist/Release/$f"
done
for f in chrome_100_percent.pak chrome_200_percent.pak resources.pak icudtl.dat; do
  : >"$dist/Resources/$f"
done

log="$work/build.log"
if ! { cmake -S "$root" -B "$work/build" -DCEF_ROOT="$dist" -DCMAKE_BUILD_TYPE=Release &&
       cmake --build "$work/build" -j "$jobs"; } >"$log" 2>&1; then
  tail -n 40 "$log" >&2
  echo "check-cef-root.sh: the build with CEF_ROOT=<distribution> failed" >&2
  exit 1
fi
exe="$work/build/Release/pelk_subprocess"
if [ ! -x "$exe" ] || [ ! -f "$work/build/Release/libcef.so" ]; then
  echo "check-cef-root.sh: no pelk_subprocess beside the distribution's libcef" >&2
  exit 1
fi
if grep -q 'cefsim' "$work/build/CMakeCache.txt" 2>/dev/null &&
   [ -d "$work/build/cefsim" ]; then
  echo "check-cef-root.sh: the stand-in was built although the distribution has a libcef" >&2
  exit 1
fi
out="$("$build/bin/hostsim" --subprocess "$exe" "$root/examples/demo/scenario.json")" || {
  echo "check-cef-root.sh: hostsim failed with the distribution-built executable" >&2
  exit 1
}
grep -q '"event":"evaluate"' <<<"$out" || {
  echo "check-cef-root.sh: the distribution-built executable evaluated nothing" >&2
  exit 1
}
echo "check-cef-root.sh: built with CEF_ROOT=<distribution> and ran the demo scenario"
