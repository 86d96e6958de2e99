#!/usr/bin/env bash
# Installs what is missing, builds the game and starts it in a window.
#   ./run.sh [--size WxH] [--seed N] [--data-dir DIR] [--start MODE]
# Or builds the browser version and serves it with the leaderboard server (127.0.0.1, or every
# interface with --public; the leaderboard is kept in leaderboard.db in the game's data folder):
#   ./run.sh --web [--port N] [--public]
set -euo pipefail
cd "$(dirname "$0")"

web=0
for arg in "$@"; do
    if [[ "$arg" == --web ]]; then web=1; fi
done

if ((web)); then
    serve_args=()
    while (($#)); do
        case "$1" in
            --web) ;;
            --public) serve_args+=(--public) ;;
            --port)
                if (($# < 2)); then echo "run.sh: --port needs a number" >&2; exit 2; fi
                serve_args+=(--port "$2"); shift ;;
            *) echo "run.sh: with --web only --port N and --public are known, not $1" >&2; exit 2 ;;
        esac
        shift
    done
    QUORRIN_DEPS=web source tools/install-deps.sh
    tools/web/build.sh
    # The page and its leaderboard from one server, so they share one origin.
    source tools/install-deps.sh
    cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
    cmake --build build --target quorrin-server -j"$(nproc)"
    exec ./build/quorrin-server --site build-web/dist "${serve_args[@]}"
fi

source tools/install-deps.sh

jobs=$(nproc)
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build --target quorrin -j"$jobs"
exec ./build/quorrin "$@"
