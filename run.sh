#!/usr/bin/env bash
# Installs what is missing, builds the game and starts it in a window.
#   ./run.sh [--size WxH] [--seed N] [--data-dir DIR] [--start MODE]
set -euo pipefail
cd "$(dirname "$0")"

source tools/install-deps.sh

jobs=$(nproc)
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build --target quorrin -j"$jobs"
exec ./build/quorrin "$@"
