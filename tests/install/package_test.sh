#!/usr/bin/env bash
# dpkg-buildpackage builds velmora_VERSION_ARCH.deb from debian/ (in a copy of the source
# tree, as it builds in place): each program in /usr/bin, each manual page compressed in
# /usr/share/man/man1, the copyright file, the version of CMakeLists.txt, the ncurses and
# libical runtimes as dependencies, and no error or warning from lintian (its info tags are
# shown). As root the package is then installed with apt, each program answers --version,
# and the package is removed again.
# Usage: package_test.sh SOURCE_DIR VERSION PROGRAM_NAME... -- MANUAL_NAME...
set -euo pipefail
src="$1" version="$2"
shift 2
programs=() manuals=()
while [ $# -gt 0 ] && [ "$1" != "--" ]; do programs+=("$1"); shift; done
shift
manuals=("$@")
skip() { echo "skipped: $*"; exit 77; }
command -v dpkg-buildpackage >/dev/null 2>&1 || skip "dpkg-buildpackage is not installed (dpkg-dev; setup.sh --for test installs it)"
command -v dh >/dev/null 2>&1 || skip "dh is not installed (debhelper; setup.sh --for test installs it)"
command -v lintian >/dev/null 2>&1 || skip "lintian is not installed (setup.sh --for test installs it)"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# What setup.sh installs for the build is what the package declares it needs (the compiler
# aside: build-essential brings it), so that a new library of the build reaches both.
needed="$(awk '/^build_packages=\(/ { inside = 1; next } inside && /^\)/ { inside = 0 }
               inside { sub(/#.*/, ""); for (i = 1; i <= NF; i++) print $i }' "$src/setup.sh" |
          grep -vx 'g++' | sort)"
declared="$(sed -n '/^Build-Depends:/,/^[^ ]/p' "$src/debian/control" | sed '1s/^Build-Depends://;/^[^ ]/d' |
            tr ',' '\n' | sed 's/(.*)//;s/^ *//;s/ *$//' | grep -v '^debhelper-compat$' | grep . | sort)"
[ "$needed" = "$declared" ] || {
    echo "FAIL setup.sh's build packages and debian/control's Build-Depends differ:"
    diff <(echo "$needed") <(echo "$declared") || true
    exit 1
}

# The tree without its build directories, whatever a build in place left behind.
mkdir "$work/src"
tar -C "$src" --exclude=./.git --exclude='./build*' --exclude='./obj-*' -cf - . | tar -C "$work/src" -xf -
jobs="${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}"
(cd "$work/src" && dpkg-buildpackage -us -uc -b -J"$jobs") >"$work/build.log" 2>&1 ||
    { tail -n 40 "$work/build.log"; echo "FAIL dpkg-buildpackage"; exit 1; }
debs=("$work"/velmora_"$version"_*.deb)
[ -f "${debs[0]}" ] || { echo "FAIL no velmora_${version}_*.deb (debian/changelog names $(cd "$src" && dpkg-parsechangelog -S Version)):"; ls "$work"; exit 1; }
deb="${debs[0]}"

failures=0
problem() { failures=$((failures + 1)); echo "FAIL $*"; }
contents="$(dpkg-deb --contents "$deb" | awk '{ print $NF }')"
for p in "${programs[@]}"; do
    grep -qx "./usr/bin/$p" <<<"$contents" || problem "$deb lacks /usr/bin/$p"
done
for m in "${manuals[@]}"; do
    grep -qx "./usr/share/man/man1/$m.gz" <<<"$contents" || problem "$deb lacks /usr/share/man/man1/$m.gz"
done
grep -qx "./usr/share/doc/velmora/copyright" <<<"$contents" || problem "$deb lacks its copyright file"
[ "$(dpkg-deb -f "$deb" Package)" = velmora ] || problem "package name $(dpkg-deb -f "$deb" Package)"
depends="$(dpkg-deb -f "$deb" Depends)"
for runtime in libncursesw6 libical3; do
    grep -qE "(^|, )$runtime( |,|$)" <<<"$depends" || problem "$runtime is not a dependency: $depends"
done
[ "$failures" -eq 0 ] || { dpkg-deb --info "$deb"; echo "$contents"; exit 1; }

# The .changes names the package and the build's record; lintian checks both.
linted=0
lintian --fail-on error,warning --display-info "$work"/velmora_"$version"_*.changes \
    >"$work/lintian.log" 2>"$work/lintian.err" || linted=$?
cat "$work/lintian.log"
case "$linted" in
    0) echo "built and lintian-clean: $(basename "$deb")" ;;
    1) echo "FAIL lintian reports errors or warnings"; exit 1 ;;
    *) cat "$work/lintian.err"; echo "FAIL lintian could not check the package"; exit 1 ;;
esac

[ "$(id -u)" -eq 0 ] || skip "not root: the package was built and checked, installing it needs root"
if [ "$(dpkg-query -W -f='${db:Status-Status}' velmora 2>/dev/null)" = installed ]; then
    skip "velmora is installed on this system: the test does not replace it"
fi
# One run at a time installs, tries and removes it, whichever build directory it is from.
exec 9>/tmp/velmora-package-test.lock
flock -w 240 9 || { echo "FAIL another run of this test held the package for four minutes"; exit 1; }
export DEBIAN_FRONTEND=noninteractive
apt-get install -y -q -o DPkg::Lock::Timeout=120 "$deb" >"$work/apt.log" 2>&1 ||
    { cat "$work/apt.log"; echo "FAIL apt-get install"; exit 1; }
for p in "${programs[@]}"; do
    shown="$("/usr/bin/$p" --version </dev/null 2>&1)" || true
    grep -q "^$p " <<<"$shown" || problem "the installed $p answers --version with: $shown"
done
apt-get remove -y -q -o DPkg::Lock::Timeout=120 velmora >"$work/apt.log" 2>&1 ||
    { cat "$work/apt.log"; echo "FAIL apt-get remove"; exit 1; }
for p in "${programs[@]}"; do
    [ ! -e "/usr/bin/$p" ] || problem "/usr/bin/$p is still there after apt-get remove"
done
[ "$failures" -eq 0 ] || exit 1
echo PASS
