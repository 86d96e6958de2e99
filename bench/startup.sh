#!/bin/sh
# Start-up of the desktop game in a 540 x 960 window on a virtual display (Xvfb): how long after
# the process began its window was mapped and its first title frame drawn. The game writes the
# two marks itself when QUORRIN_STARTUP_TRACE is set (src/desktop/StartupTrace.cpp); the origin
# is the launcher's clock just before exec. Runs RUNS times (default 15) on a fresh data folder
# each, after one unrecorded warm-up run, and prints every run and the medians.
#
#   bench/startup.sh [BUILD_DIR]        (default: build)
set -eu
here=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$here/build}
game=$build/quorrin
runs=${RUNS:-15}
[ -x "$game" ] || { echo "no game at $game: build it first" >&2; exit 1; }
work_name=startup
. "$here/bench/xvfb.sh"

one() {   # one start: prints "window first-frame" in milliseconds
    trace=$work/trace.$1
    rm -rf "$work/data"; : >"$trace"
    QUORRIN_STARTUP_TRACE=$trace QUORRIN_DATA_DIR=$work/data \
        QUORRIN_STARTUP_T0=$(date +%s%N) "$game" --size 540x960 >/dev/null 2>&1 &
    pid=$!
    i=0
    while ! grep -q first-frame "$trace" && [ $i -lt 200 ]; do sleep 0.05; i=$((i + 1)); done
    kill "$pid"; wait "$pid" 2>/dev/null || true
    awk '/window-mapped/ {w = $2 * 1000} /first-frame/ {f = $2 * 1000} END {printf "%.1f %.1f\n", w, f}' "$trace"
}

one warm >/dev/null
: >"$work/all"
n=1
while [ $n -le "$runs" ]; do one $n | tee -a "$work/all"; n=$((n + 1)); done
sort -n -k1 "$work/all" | awk '{a[NR] = $1} END {printf "median window mapped:    %.1f ms\n", a[int((NR + 1) / 2)]}'
sort -n -k2 "$work/all" | awk '{a[NR] = $2} END {printf "median first title frame: %.1f ms\n", a[int((NR + 1) / 2)]}'
