#!/usr/bin/env bash
# cpack -G DEB makes velmora_VERSION_ARCH.deb holding each program in /usr/bin and each
# manual page in /usr/share/man/man1, depending on the ncurses runtime.
# Usage: package_test.sh BUILD_DIR VERSION PROGRAM_NAME... -- MANUAL_NAME...
set -euo pipefail
build="$1" version="$2"
shift 2
programs=() manuals=()
while [ $# -gt 0 ] && [ "$1" != "--" ]; do programs+=("$1"); shift; done
shift
manuals=("$@")
skip() { echo "$1 is not installed (dpkg-dev; setup.sh --for test installs it): skipped"; exit 77; }
command -v dpkg-deb >/dev/null 2>&1 || skip dpkg-deb
command -v dpkg-shlibdeps >/dev/null 2>&1 || skip dpkg-shlibdeps
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# A directory of its own, so that the test never meets another run's package.
(cd "$work" && cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work/out") >"$work/cpack.log" 2>&1 ||
    { cat "$work/cpack.log"; exit 1; }
debs=("$work"/out/velmora_"$version"_*.deb)
[ -f "${debs[0]}" ] || { echo "FAIL no velmora_${version}_*.deb:"; ls "$work/out"; exit 1; }
deb="${debs[0]}"

failures=0
contents="$(dpkg-deb --contents "$deb" | awk '{ print $NF }')"
for p in "${programs[@]}"; do
    grep -qx "./usr/bin/$p" <<<"$contents" || { failures=$((failures + 1)); echo "FAIL $deb lacks /usr/bin/$p"; }
done
for m in "${manuals[@]}"; do
    grep -qx "./usr/share/man/man1/$m" <<<"$contents" || { failures=$((failures + 1)); echo "FAIL $deb lacks /usr/share/man/man1/$m"; }
done
[ "$(dpkg-deb -f "$deb" Package)" = velmora ] || { failures=$((failures + 1)); echo "FAIL package name $(dpkg-deb -f "$deb" Package)"; }
[ "$(dpkg-deb -f "$deb" Version)" = "$version" ] || { failures=$((failures + 1)); echo "FAIL version $(dpkg-deb -f "$deb" Version)"; }
depends="$(dpkg-deb -f "$deb" Depends)"
grep -qE '(^|, )libncursesw6( |,|$)' <<<"$depends" || { failures=$((failures + 1)); echo "FAIL the ncurses runtime is not a dependency: $depends"; }
[ "$failures" -eq 0 ] || { dpkg-deb --info "$deb"; dpkg-deb --contents "$deb"; exit 1; }
echo PASS
