#!/usr/bin/env bash
# setup.sh installs what the build, the tests and the benchmarks use: every program a test
# or benchmark script asks for with `command -v`, every Python module a test imports, every
# CMake package and pkg-config module must belong to a Debian package that setup.sh lists
# (or that one of those depends on, or that every Debian system has). Found from the
# scripts and CMake files themselves; only Debian's own directories are searched.
# Usage: packages_test.sh SOURCE_DIR
set -euo pipefail
src="$(realpath "$1")"
command -v dpkg-query >/dev/null 2>&1 || { echo "not a Debian system: skipped"; exit 77; }

# The packages named in setup.sh's lists (comments aside).
listed="$(awk '/^[a-z]+_packages=\(/ { inside = 1; next } inside && /^\)/ { inside = 0 }
               inside { sub(/#.*/, ""); for (i = 1; i <= NF; i++) print $i }' "$src/setup.sh" | sort -u)"
[ -n "$listed" ] || { echo "FAIL no package lists found in setup.sh"; exit 1; }
# ... and what they bring with them (pkg-config brings pkgconf, python3-vobject python3).
# shellcheck disable=SC2086 # a list of package names
brought="$(apt-cache depends --recurse --no-recommends --no-suggests --no-conflicts --no-breaks \
    --no-replaces --no-enhances $listed 2>/dev/null | grep -v '^[ <]' | sort -u)"
export PATH=/usr/sbin:/usr/bin:/sbin:/bin
python=/usr/bin/python3

failures=0
checked=0
unchecked=0
# group_packages GROUP: the packages of one of setup.sh's lists.
group_packages() {
    awk -v list="$1_packages=(" 'index($0, list) == 1 { inside = 1; next } inside && /^\)/ { inside = 0 }
        inside { sub(/#.*/, ""); for (i = 1; i <= NF; i++) print $i }' "$src/setup.sh"
}
# optional_group WHERE: the group of a file only its own setup installs (bench, fuzz), or
# nothing for what the build and the tests use.
optional_group() {
    case "${1#./}" in
        bench/*) echo bench ;;
        tests/fuzz/*) echo fuzz ;;
    esac
}
# group_installed GROUP: every package of the group is installed.
group_installed() {
    local p
    for p in $(group_packages "$1"); do
        # Mid-trigger (the package test's install runs man-db's) is installed all the same.
        case "$(dpkg-query -W -f='${db:Status-Status}' "$p" 2>/dev/null)" in
            installed | triggers-pending | triggers-awaited | half-configured) ;;
            *) return 1 ;;
        esac
    done
}
# owner FILE: the Debian package that holds FILE (through /usr if /bin is merged into it).
owner() {
    local f
    for f in "$1" "$(realpath "$1" 2>/dev/null)" "${1#/usr}"; do
        dpkg-query -S "$f" 2>/dev/null | head -1 | cut -d: -f1 | cut -d, -f1 && return 0
    done
    return 1
}
# need WHAT FILE WHERE: WHAT, found as FILE, is used in WHERE; its package must be listed.
need() {
    local what="$1" file="$2" where="$3" package
    if [ -z "$file" ]; then
        # What `setup.sh --for bench` (or fuzz) installs cannot be looked up on a machine
        # set up for the tests alone: it is named, not failed.
        local group
        group="$(optional_group "$where")"
        if [ -n "$group" ] && ! group_installed "$group"; then
            unchecked=$((unchecked + 1))
            echo "not checked: $what (used in $where): setup.sh's $group packages are not installed"
            return
        fi
        checked=$((checked + 1))
        failures=$((failures + 1))
        echo "FAIL $what (used in $where) is not installed: add its package to setup.sh"
        return
    fi
    checked=$((checked + 1))
    package="$(owner "$file")" || {
        failures=$((failures + 1)); echo "FAIL $what ($file, used in $where) belongs to no package"; return; }
    grep -qx -- "$package" <<<"$listed" && return
    grep -qx -- "$package" <<<"$brought" && return
    [ "$(dpkg-query -W -f='${Essential}' "$package" 2>/dev/null)" = yes ] && return
    [ "$(dpkg-query -W -f='${Priority}' "$package" 2>/dev/null)" = required ] && return
    failures=$((failures + 1))
    echo "FAIL $what (used in $where) comes with $package, which setup.sh does not list"
}

cd "$src"
scripts="$(git ls-files 'tests/*.sh' 'bench/*.sh' '*.sh' .ci/run 2>/dev/null || find tests bench -name '*.sh')"
while read -r script; do
    for program in $(grep -oE 'command -v [a-z0-9_.+-]+' "$script" | awk '{ print $3 }' | sort -u); do
        need "$program" "$(command -v "$program" || true)" "$script"
    done
    for module in $(grep -oE "import [a-z_][a-z0-9_]*" "$script" | awk '{ print $2 }' | sort -u); do
        file="$("$python" -c "import $module; print($module.__file__)" 2>/dev/null || true)"
        need "python3 module $module" "$file" "$script"
    done
done <<<"$scripts"

cmake_files="$(git ls-files '*CMakeLists.txt' 2>/dev/null || find . -name CMakeLists.txt -not -path './build*')"
while read -r file; do
    for name in $(grep -oE 'find_package\([A-Za-z0-9_]+' "$file" | cut -d'(' -f2 | sort -u); do
        if [ "$name" = PkgConfig ]; then
            need "CMake's PkgConfig" "$(command -v pkg-config || true)" "$file"
            continue
        fi
        found="$(find /usr/lib /usr/share -ipath "*cmake*" \( -iname "${name}Config.cmake" -o -iname "${name}-config.cmake" \) 2>/dev/null | head -1 || true)"
        need "CMake package $name" "$found" "$file"
    done
    for module in $(grep -oE 'pkg_check_modules\([^)]*\)' "$file" | tr -d ')' | awk '{ print $NF }'); do
        dir="$(pkg-config --variable=pcfiledir "$module" 2>/dev/null || true)"
        need "pkg-config module $module" "${dir:+$dir/$module.pc}" "$file"
    done
done <<<"$cmake_files"

[ "$checked" -gt 0 ] || { echo "FAIL nothing was checked"; exit 1; }
[ "$failures" -eq 0 ] || exit 1
note=""
[ "$unchecked" -eq 0 ] || note=", $unchecked not checked"
echo "PASS ($checked uses checked$note)"
