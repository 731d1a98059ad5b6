#!/usr/bin/env bash
# Sets velmora up (the packages a build needs, the build) and starts it in the current
# directory, with the arguments given (e.g. --help).
set -euo pipefail
src="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
bash "$src/setup.sh" "$src/build" -DVELMORA_TESTS=OFF
exec "$src/build/velmora" "$@"
