#!/bin/sh
# Frame pacing of the desktop game on its title screen in a window on a virtual display (Xvfb):
# the game writes the time of every frame it draws (QUORRIN_FRAME_TRACE), marking the frames it
# did not present because they equal the last one (the turning overlay moves less than a pixel
# now and then: the screen already shows that frame). Over SECONDS_MEASURED (default 10) after
# the first 0.5 s, prints the presents a second, the frames equal to the last, and the smallest
# and largest gap between frames on the screen (presented or equal to the one shown) with the
# share of those gaps within 15-18.5 ms, and the largest gap between presents alone. SIZE is the
# window (default 540x960). Runs RUNS times (default 3), medians last.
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
            last = $1; have = 1
            if ($2 == "same") { same++ } else {
                if (shown) { g = ($1 - lastShown) * 1000; if (g > phi) phi = g }
                lastShown = $1; shown = 1; count++ } }
        END {if (n > 0) printf "%.1f %.1f %.1f %.1f %d %.1f\n", count / s, lo, hi, 100 * ok / n, same, phi
             else print "no frames traced (a build without QUORRIN_FRAME_TRACE?)" > "/dev/stderr"}' \
        "$work/frames" | tee -a "$work/all"
    n=$((n + 1))
done
[ -s "$work/all" ] || exit 1
for c in 1 2 3 4 5 6; do
    sort -n -k$c "$work/all" | awk -v c=$c '{a[NR] = $c} END {
        split("presents/s min-gap-ms max-gap-ms gaps-within-15-18.5ms-% frames-equal-to-the-last max-gap-between-presents-ms", w, " ");
        printf "median %s: %.1f\n", w[c], a[int((NR + 1) / 2)]}'
done
