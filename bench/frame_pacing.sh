#!/bin/sh
# Frame pacing of the desktop game on its title screen in a window on a virtual display (Xvfb):
# the game writes the time of every presented frame (QUORRIN_FRAME_TRACE); over SECONDS_MEASURED
# (default 10) after the first 0.5 s, prints the presents a second while something moves (the
# entrance, then the turning overlay), the smallest and largest gap and the share of gaps within
# 15-18.5 ms. SIZE is the window (default 540x960). Runs RUNS times (default 3), medians last.
#
#   bench/frame_pacing.sh [BUILD_DIR]        (default: build)
set -eu
here=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$here/build}
game=$build/quorrin
runs=${RUNS:-3}
seconds=${SECONDS_MEASURED:-10}
size=${SIZE:-540x960}
[ -x "$game" ] || { echo "no game at $game: build it first" >&2; exit 1; }
work_name=pacing
. "$here/bench/xvfb.sh"
: >"$work/all"
n=1
while [ $n -le "$runs" ]; do
    rm -rf "$work/data"; : >"$work/frames"
    QUORRIN_FRAME_TRACE=$work/frames QUORRIN_DATA_DIR=$work/data "$game" --size "$size" >/dev/null 2>&1 &
    pid=$!
    sleep "$(awk -v s="$seconds" 'BEGIN {print s + 1.5}')"
    kill $pid; wait $pid 2>/dev/null || true
    awk -v s="$seconds" 'NR == 1 {t0 = $1} $1 - t0 >= 0.5 && $1 - t0 <= 0.5 + s {
            if (have) { g = ($1 - last) * 1000; n++; if (g >= 15 && g <= 18.5) ok++;
                        if (n == 1 || g < lo) lo = g; if (n == 1 || g > hi) hi = g }
            last = $1; have = 1; count++ }
        END {if (n > 0) printf "%.1f %.1f %.1f %.1f\n", count / s, lo, hi, 100 * ok / n
             else print "no presented frames traced (a build without QUORRIN_FRAME_TRACE?)" > "/dev/stderr"}' \
        "$work/frames" | tee -a "$work/all"
    n=$((n + 1))
done
[ -s "$work/all" ] || exit 1
for c in 1 2 3 4; do
    sort -n -k$c "$work/all" | awk -v c=$c '{a[NR] = $c} END {
        split("presents/s min-gap-ms max-gap-ms gaps-within-15-18.5ms-%", w, " ");
        printf "median %s: %.1f\n", w[c], a[int((NR + 1) / 2)]}'
done
