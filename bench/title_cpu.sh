#!/bin/sh
# CPU share of the desktop game on its title screen, in a 540 x 960 window on a virtual display
# (Xvfb): user + system time of the game's process over SECONDS (default 20) of wall time, after
# 5 s for the title's entrance animation, from /proc/PID/stat. The X server's own time is not
# counted. Runs RUNS times (default 5) and prints every run and the median, in % of one core.
#
#   bench/title_cpu.sh [BUILD_DIR]        (default: build)
set -eu
here=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$here/build}
game=$build/quorrin
runs=${RUNS:-5}
seconds=${SECONDS_MEASURED:-20}
[ -x "$game" ] || { echo "no game at $game: build it first" >&2; exit 1; }
work_name=titlecpu
. "$here/bench/xvfb.sh"
tick=$(getconf CLK_TCK)
cpu() { awk '{sub(/.*\) /, ""); print $12 + $13}' "/proc/$1/stat"; }   # utime + stime, in ticks
: >"$work/all"
n=1
while [ $n -le "$runs" ]; do
    rm -rf "$work/data"
    QUORRIN_DATA_DIR=$work/data "$game" --size 540x960 >/dev/null 2>&1 &
    pid=$!
    sleep 5
    a=$(cpu $pid); t0=$(date +%s%N)
    sleep "$seconds"
    b=$(cpu $pid); t1=$(date +%s%N)
    kill $pid; wait $pid 2>/dev/null || true
    awk -v a="$a" -v b="$b" -v t0="$t0" -v t1="$t1" -v k="$tick" \
        'BEGIN {printf "%.1f\n", 100 * (b - a) / k / ((t1 - t0) / 1e9)}' | tee -a "$work/all"
    n=$((n + 1))
done
sort -n "$work/all" | awk '{a[NR] = $1} END {printf "median title CPU: %.1f %% of one core\n", a[int((NR + 1) / 2)]}'
