#!/bin/sh
# CPU share of the desktop game on its title screen in a window on a virtual display (Xvfb),
# game and X server together: user + system time of both processes over SECONDS_MEASURED
# (default 20) of wall time, after 5 s for the title's entrance animation, from /proc/PID/stat.
# SIZE is the window (default 540x960); START=MODE opens that game instead of the title (as
# --start MODE). Runs RUNS times (default 5) and prints every run ("game X total") and the
# medians, in % of one core.
#
#   bench/title_cpu.sh [BUILD_DIR]        (default: build)
set -eu
here=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$here/build}
game=$build/quorrin
runs=${RUNS:-5}
seconds=${SECONDS_MEASURED:-20}
size=${SIZE:-540x960}
[ -x "$game" ] || { echo "no game at $game: build it first" >&2; exit 1; }
work_name=titlecpu
. "$here/bench/xvfb.sh"
tick=$(getconf CLK_TCK)
cpu() { awk '{sub(/.*\) /, ""); print $12 + $13}' "/proc/$1/stat"; }   # utime + stime, in ticks
: >"$work/all"
n=1
while [ $n -le "$runs" ]; do
    rm -rf "$work/data"
    QUORRIN_DATA_DIR=$work/data "$game" --size "$size" ${START:+--start "$START"} >/dev/null 2>&1 &
    pid=$!
    sleep 5
    a=$(cpu $pid); xa=$(cpu $xvfb_pid); t0=$(date +%s%N)
    sleep "$seconds"
    b=$(cpu $pid); xb=$(cpu $xvfb_pid); t1=$(date +%s%N)
    kill $pid; wait $pid 2>/dev/null || true
    awk -v a="$a" -v b="$b" -v xa="$xa" -v xb="$xb" -v t0="$t0" -v t1="$t1" -v k="$tick" \
        'BEGIN {s = (t1 - t0) / 1e9; g = 100 * (b - a) / k / s; x = 100 * (xb - xa) / k / s;
                printf "%.1f %.1f %.1f\n", g, x, g + x}' | tee -a "$work/all"
    n=$((n + 1))
done
for c in 1 2 3; do
    sort -n -k$c "$work/all" | awk -v c=$c -v s="$size" '{a[NR] = $c} END {
        split("game X-server total", w, " ");
        printf "median %s CPU at %s, %s: %.1f %% of one core\n", "'"${START:-title}"'", s, w[c], a[int((NR + 1) / 2)]}'
done
