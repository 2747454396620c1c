#!/usr/bin/env bash
# Installs what is missing, builds the editor alone (the package's release build: no tests, no
# benchmarks, no debug information) and starts it, with the example file when no file is named
# on the command line.
set -euo pipefail
cd "$(dirname "$0")"
source scripts/deps.sh
pixtrel_need_packages "${PIXTREL_BUILD_PACKAGES[@]}" fonts-dejavu-core

cmake --preset package >/dev/null
cmake --build --preset package --target pixtrel

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
    echo "No display found. To run the editor without one, start it as: xvfb-run ./run.sh" >&2
    exit 1
fi

args=("$@")
if [ ${#args[@]} -eq 0 ] && [ -f examples/sprites/trams.nfo ]; then
    args=(examples/sprites/trams.nfo)
fi
exec ./build/package/pixtrel "${args[@]}"
