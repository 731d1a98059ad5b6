#!/usr/bin/env bash
# Sets velmora up (packages, build) and starts it in the current directory.
set -euo pipefail
src="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
bash "$src/setup.sh" "$src/build" -DVELMORA_TESTS=OFF
exec "$src/build/velmora"
