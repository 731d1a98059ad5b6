#!/usr/bin/env bash
# Installs the Debian packages velmora needs (as root) and builds it.
# Usage: setup.sh [--for GROUPS] [BUILD_DIR [extra cmake options...]]
#   GROUPS: comma-separated, among build (always included), test, bench, fuzz.
#   SETUP_LOG=FILE appends the output of cmake and ninja to FILE instead of the standard error.
#   SETUP_TARGETS="t1 t2" builds only those ninja targets (default: everything).
#   CMAKE_BUILD_PARALLEL_LEVEL=N builds with N jobs at once (default: every core).
# As a normal user with packages missing it stops and names them, before anything is built.
set -euo pipefail
src="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"

# What each group needs, checked against the CMake files and the scripts that use it.
# Add a package here when you make the build, a test or a benchmark use it.
build_packages=(
    cmake ninja-build g++ # the build itself
    pkg-config            # platform/terminal finds ncursesw through pkg-config
    libncurses-dev        # the terminal backend (ncursesw)
    libical-dev           # paginex: iCalendar output
    zlib1g-dev            # store/history: the CRC-32 of the history records
)
test_packages=(
    libgtest-dev libgmock-dev # GoogleTest suites
    tmux faketime procps      # tests/e2e: the real program in tmux, a pinned date, ps/pgrep
    abook calcurse            # tests/tools: peers read what the tools write
    python3-vobject python3-icalendar # tests/tools: vCard and iCalendar parsers as checkers
    python3-markdown          # tests/tools: the Markdown notes through a renderer
    chromium                  # tests/tools: the HTML export rendered by a browser
    mandoc groff-base man-db  # man/: lint of the manual pages, man -l
    dpkg-dev debhelper lintian # the package test: dpkg-buildpackage from debian/, lintian
    clang-format              # tests/app: every source as .clang-format writes it
    radicale vdirsyncer curl  # tests/tools/sincrex: a CalDAV/CardDAV server, the sync, a phone
    khal khard                # tests/tools/sincrex: peers that read the synced folders
    strace                    # tests/tools/sincrex: a run killed at each of its writes
)
bench_packages=(
    libbenchmark-dev          # bench/*.cpp
    tmux faketime procps      # bench/*.sh drive the real program in tmux
    bsdutils                  # script(1): bytes written to the terminal
    abook                     # bench/contacts_bench.sh: the peer of elentex and importex
    time                      # bench/*.sh: /usr/bin/time -v, the peak memory of a run
)
fuzz_packages=(
    clang libclang-rt-14-dev  # tests/fuzz: libFuzzer with ASan and UBSan
)

groups="build"
if [ "${1:-}" = "--for" ]; then
    groups="build,${2:?setup: --for needs a list of groups}"
    shift 2
fi
build="${1:-$src/build}"
shift || true

wanted=()
IFS=',' read -ra group_list <<<"$groups"
for g in "${group_list[@]}"; do
    case "$g" in
        build) wanted+=("${build_packages[@]}") ;;
        test) wanted+=("${test_packages[@]}") ;;
        bench) wanted+=("${bench_packages[@]}") ;;
        fuzz) wanted+=("${fuzz_packages[@]}") ;;
        *) echo "setup: unknown group '$g' (build, test, bench, fuzz)" >&2; exit 2 ;;
    esac
done

# What apt, cmake and ninja print goes to SETUP_LOG when one is named.
if [ -n "${SETUP_LOG:-}" ]; then exec 3>>"$SETUP_LOG"; else exec 3>&2; fi

missing=()
if command -v dpkg-query >/dev/null 2>&1; then
    for p in $(printf '%s\n' "${wanted[@]}" | sort -u); do
        # A package whose trigger runs (another install, man-db's on every manual page) is
        # there all the same: asking apt for it then only waits for the lock and fails.
        case "$(dpkg-query -W -f='${db:Status-Status}' "$p" 2>/dev/null)" in
            installed | triggers-pending | triggers-awaited | half-configured) ;;
            *) missing+=("$p") ;;
        esac
    done
else
    echo "setup: not a Debian system; make sure these (or their equivalents) are installed:" >&2
    echo "    ${wanted[*]}" >&2
fi

if [ ${#missing[@]} -gt 0 ]; then
    if [ "$(id -u)" -ne 0 ]; then
        echo "setup: these packages are missing; install them as root, then run this again:" >&2
        echo "    apt-get install ${missing[*]}" >&2
        exit 1
    fi
    echo "setup: installing ${missing[*]}${SETUP_LOG:+ (output in $SETUP_LOG)}" >&2
    export DEBIAN_FRONTEND=noninteractive
    # A fresh machine has no package lists at all; an old list may name versions gone
    # from the mirror, so a failed install refreshes the lists once and tries again.
    refreshed=0
    if ! compgen -G '/var/lib/apt/lists/*_Packages*' >/dev/null; then
        apt-get update -qq >&3 2>&1
        refreshed=1
    fi
    install_missing() { apt-get install -y -qq "${missing[@]}" >&3 2>&1; }
    if ! install_missing; then
        if [ "$refreshed" -eq 1 ] || ! { apt-get update -qq >&3 2>&1 && install_missing; }; then
            echo "setup: the packages could not be installed${SETUP_LOG:+ (see $SETUP_LOG)}" >&2
            exit 1
        fi
    fi
fi

cmake -S "$src" -B "$build" -G Ninja "$@" >&3 2>&1
# cmake --build runs CMAKE_BUILD_PARALLEL_LEVEL jobs at once when it is set (else every core).
# shellcheck disable=SC2086 # a list of target names
cmake --build "$build" ${SETUP_TARGETS:+--target $SETUP_TARGETS} >&3 2>&1
