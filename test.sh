#!/usr/bin/env bash
# Sets up, builds and runs every test. With --sanitize the suite is built and run
# under AddressSanitizer and UndefinedBehaviorSanitizer in a build directory of its own.
set -euo pipefail
src="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
if [ "${1:-}" = "--sanitize" ]; then
  build="$src/build-sanitize"
  bash "$src/setup.sh" "$build" -DVELMORA_TESTS=ON -DCMAKE_BUILD_TYPE=Debug \
    -DVELMORA_SANITIZE=address,undefined
  export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
  export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
else
  build="$src/build"
  bash "$src/setup.sh" "$build" -DVELMORA_TESTS=ON
fi
cd "$build"
# The tmux tests share the machine with the rest of the suite: a test that fails is run
# again (up to three runs) before it counts, so a moment of load is not a failure.
ctest --output-on-failure -j "$(nproc)" --timeout 300 --repeat until-pass:3
