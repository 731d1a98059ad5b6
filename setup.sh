#!/usr/bin/env bash
# Installs what velmora needs to build (when run as root and something is missing) and
# builds it. Usage: setup.sh [BUILD_DIR [extra cmake options...]]
set -euo pipefail
src="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
build="${1:-$src/build}"
shift || true

packages=(cmake ninja-build g++ libncurses-dev libgtest-dev libgmock-dev libbenchmark-dev tmux faketime)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  if [ "$(id -u)" -eq 0 ]; then
    echo "setup: installing ${missing[*]}" >&2
    export DEBIAN_FRONTEND=noninteractive
    apt-get update -qq >&2
    apt-get install -y -qq "${missing[@]}" >&2
  else
    echo "setup: missing packages (install them as root): ${missing[*]}" >&2
  fi
fi

cmake -S "$src" -B "$build" -G Ninja "$@" >&2
ninja -C "$build" >&2
