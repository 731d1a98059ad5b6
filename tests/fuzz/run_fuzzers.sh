#!/usr/bin/env bash
# Runs every libFuzzer target of a fuzz build for a fixed time each, on a scratch copy of
# its seed corpus (the tree is never written). A crash or a broken invariant fails the run
# and leaves the input in <build>/fuzz-artifacts/: add it to the target's corpus folder and
# it is replayed by every test build from then on.
# Usage: run_fuzzers.sh BUILD_DIR [SECONDS]   (FUZZ_SEED=N picks the seed, default 1)
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
build="$(realpath "${1:?usage: run_fuzzers.sh BUILD_DIR [SECONDS]}")"
seconds="${2:-15}"
artifacts="$build/fuzz-artifacts"
mkdir -p "$artifacts"
scratch="$(mktemp -d "${TMPDIR:-/tmp}/velmora-fuzz-XXXXXX")"
trap 'rm -rf "$scratch"' EXIT

shopt -s nullglob
targets=("$build"/fuzz/fuzz_*)
[ ${#targets[@]} -gt 0 ] || { echo "run_fuzzers: no fuzz target in $build/fuzz" >&2; exit 1; }
passed=0 failed=0
for target in "${targets[@]}"; do
    name="${target##*/fuzz_}"
    seeds="$here/corpus/$name"
    if [ ! -d "$seeds" ]; then
        # A binary left in the build by a target that no longer exists.
        echo "fuzz $name: no corpus folder $seeds, not run"
        continue
    fi
    work="$scratch/$name"
    mkdir -p "$work"
    log="$build/fuzz-$name.log"
    if "$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -seed="${FUZZ_SEED:-1}" \
        -artifact_prefix="$artifacts/$name-" "$work" "$seeds" >"$log" 2>&1; then
        passed=$((passed + 1))
        echo "fuzz $name: ${seconds} s, $(grep -o 'Done [0-9]* runs' "$log" | tail -1 | cut -d' ' -f2) runs, no fault"
    else
        failed=$((failed + 1))
        echo "fuzz $name: FAILED (log $log)"
        grep -E 'ERROR|invariant failed|runtime error|Test unit written' "$log" | head -20 || true
    fi
done
echo "fuzz: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
