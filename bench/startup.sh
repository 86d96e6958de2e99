#!/bin/sh
# Start-up of the desktop game in a 540 x 960 window on a virtual display (Xvfb), measured two
# ways in one run:
# - from inside: the game writes its own marks when QUORRIN_STARTUP_TRACE is set
#   (src/desktop/StartupTrace.cpp): when its window was mapped and its first title frame drawn;
# - from outside: bench_first_draw watches the X server for the moment the window first shows
#   something (its contents changed and not all black), for the game and, right after each game
#   run, for the floor program (bench_floor_sdl: a window through SDL's software path and the
#   sound device, one cleared frame, nothing else: the least any program on SDL can do).
# The origin of both is just before the program is started. Runs RUNS times (default 15) on a
# fresh data folder each, after one unrecorded warm-up run, and prints every run and the medians
# with the middle half of the runs around them (the quartiles). Both programs get SDL's dummy
# sound driver; SOUND=system leaves SDL to find the machine's own (on a machine without a sound
# card it tries each in turn, which can take a long while).
#
#   bench/startup.sh [BUILD_DIR]        (default: build)
set -eu
here=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$here/build}
game=$build/quorrin
watcher=$build/bench_first_draw
floor=$build/bench_floor_sdl
runs=${RUNS:-15}
[ -x "$game" ] || { echo "no game at $game: build it first" >&2; exit 1; }
outside=1
if [ ! -x "$watcher" ] || [ ! -x "$floor" ]; then
    echo "no $watcher or $floor (libxdamage-dev missing when it was built?): inside marks only" >&2
    outside=0
fi
work_name=startup
. "$here/bench/xvfb.sh"
[ "${SOUND:-dummy}" = system ] && unset SDL_AUDIODRIVER

mark() { awk -v m="$1" '$1 == m {printf "%.1f", $2 * 1000}' "$2"; }

one() {   # one start: prints "window first-frame outside-first-drawing floor-first-drawing" in ms
    trace=$work/trace.$1
    rm -rf "$work/data"; : >"$trace"
    if [ "$outside" = 1 ]; then
        seen=$(QUORRIN_STARTUP_TRACE=$trace QUORRIN_DATA_DIR=$work/data \
            "$watcher" -- "$game" --size 540x960 2>/dev/null | awk '$1 == "mapped" {print $4}')
        floorSeen=$("$watcher" -- "$floor" 540x960 2 2>/dev/null | awk '$1 == "mapped" {print $4}')
    else
        QUORRIN_STARTUP_TRACE=$trace QUORRIN_DATA_DIR=$work/data \
            QUORRIN_STARTUP_T0=$(date +%s%N) "$game" --size 540x960 >/dev/null 2>&1 &
        pid=$!
        i=0
        while ! grep -q first-frame "$trace" && [ $i -lt 200 ]; do sleep 0.05; i=$((i + 1)); done
        kill "$pid"; wait "$pid" 2>/dev/null || true
        seen=-; floorSeen=-
    fi
    echo "$(mark window-mapped "$trace") $(mark first-frame "$trace") ${seen:--} ${floorSeen:--}"
}

one warm >/dev/null
: >"$work/all"
n=1
while [ $n -le "$runs" ]; do one $n | tee -a "$work/all"; n=$((n + 1)); done
# The median of column K in ms, and the first and third quartiles.
median() {
    sort -n -k"$1" "$work/all" | awk -v k="$1" '$k != "-" {a[++n] = $k} END {
        if (n) printf "%.1f ms (quartiles %.1f-%.1f)", a[int((n + 1) / 2)], a[int((n + 3) / 4)], a[int((3 * n + 1) / 4)]
        else printf "-"}'
}
echo "median window mapped:    $(median 1)"
echo "median first title frame: $(median 2)"
if [ "$outside" = 1 ]; then
    echo "median first drawing seen by the X server, game: $(median 3)"
    echo "median first drawing seen by the X server, floor program: $(median 4)"
fi
