#!/usr/bin/env bash
# Installs the hostsim bundle and the pelk_subprocess component of a built
# Linux tree into a temporary folder, moves the bundle elsewhere and runs a
# scenario with it from a third folder. Nothing may come from the build tree
# or .deps: every installed ELF file searches only $ORIGIN (and, for the
# product, CEF's own "."), and each resolves all its libraries outside the
# tree. Prints one line; exits
# non-zero naming what failed.
#   tools/check-hostsim-install.sh BUILD_DIR
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$(cd "${1:?usage: check-hostsim-install.sh BUILD_DIR}" && pwd)"
work="$(mktemp -d "${TMPDIR:-/tmp}/hostsim-install.XXXXXX")"
trap 'rm -rf "$work"' EXIT

fail() { echo "check-hostsim-install: $*" >&2; exit 1; }

for component in hostsim pelk_subprocess; do
  cmake --install "$build" --component "$component" --prefix "$work/$component" \
    >"$work/log" 2>&1 || { cat "$work/log" >&2; fail "cmake --install --component $component failed"; }
done
[ -x "$work/pelk_subprocess/pelk_subprocess" ] ||
  fail "the pelk_subprocess component has no pelk_subprocess at its prefix"

mv "$work/hostsim" "$work/moved"
bundle="$work/moved/bin"
for name in hostsim pelk_subprocess libcef.so libnode.so.108; do
  [ -f "$bundle/$name" ] || fail "the bundle has no bin/$name"
done
for file in "$bundle"/* "$work/pelk_subprocess/pelk_subprocess"; do
  # RUNPATH, or the older RPATH that CEF's linker flags give the product
  # (--disable-new-dtags), where CEF's own "-rpath ." comes first.
  path="$(readelf -d "$file" | sed -n 's/.*(R\(UN\)\{0,1\}PATH).*\[\(.*\)\]/\2/p')"
  case "$(basename "$file"):$path" in
    libnode.so.*:) ;;  # Debian's, with none of its own
    pelk_subprocess:.:\$ORIGIN | *:\$ORIGIN) ;;
    *) fail "$(basename "$file") searches '$path', not only \$ORIGIN" ;;
  esac
  # The component on its own finds its libcef once beside CEF's files.
  [ "$file" != "$work/pelk_subprocess/pelk_subprocess" ] || continue
  resolved="$(ldd "$file")"
  ! grep -q 'not found' <<<"$resolved" ||
    fail "$(basename "$file") misses libraries: $(grep 'not found' <<<"$resolved" | tr -s ' \t\n' ' ')"
  ! grep -qF -e "$root" -e "$build" <<<"$resolved" ||
    fail "$(basename "$file") takes libraries from the source or build tree"
done

# A scenario in a folder of its own, run from a third one.
mkdir "$work/scenario" "$work/elsewhere"
cp "$root/examples/demo/cross_site.json" "$root/examples/demo/cross_site_child.js" "$work/scenario/"
out="$(cd "$work/elsewhere" && "$bundle/hostsim" ../scenario/cross_site.json 2>"$work/err")" || {
  cat "$work/err" >&2
  fail "the moved bundle's hostsim failed"
}
grep -q '"event":"exit"' <<<"$out" || fail "the moved bundle's run has no exit event"
summary="$(tail -n 1 "$work/err")"

# The product installed on its own, with no libcef beside it: hostsim says
# which library the loader could not find.
code=0
(cd "$work/elsewhere" &&
 "$bundle/hostsim" --subprocess "$work/pelk_subprocess/pelk_subprocess" \
   ../scenario/cross_site.json >/dev/null 2>"$work/err") || code=$?
[ "$code" -eq 1 ] || fail "a product without its libcef gave exit code $code, not 1"
grep -q '^hostsim: .*(exit code 127: the dynamic loader cannot find libcef\.so)$' "$work/err" || {
  cat "$work/err" >&2
  fail "hostsim did not name the library the loader could not find"
}
echo "check-hostsim-install: installed, moved and ran the bundle: $summary"
