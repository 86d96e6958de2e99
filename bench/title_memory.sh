#!/bin/sh
# Peak resident memory of the desktop game left on its title screen in a window on a virtual
# display (Xvfb) for SECONDS_MEASURED (default 10) seconds, from /usr/bin/time -v. SIZE is the
# window (default 540x960). Runs RUNS times (default 3) and prints every run and the median.
#
#   bench/title_memory.sh [BUILD_DIR]        (default: build)
set -eu
here=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$here/build}
game=$build/quorrin
runs=${RUNS:-3}
seconds=${SECONDS_MEASURED:-10}
size=${SIZE:-540x960}
[ -x "$game" ] || { echo "no game at $game: build it first" >&2; exit 1; }
work_name=titlememory
. "$here/bench/xvfb.sh"
: >"$work/all"
n=1
while [ $n -le "$runs" ]; do
    rm -rf "$work/data"
    QUORRIN_DATA_DIR=$work/data /usr/bin/time -v -o "$work/time" timeout -s TERM "$seconds" "$game" --size "$size" \
        >/dev/null 2>&1 || true
    awk '/Maximum resident/ {printf "%.1f\n", $NF / 1024}' "$work/time" | tee -a "$work/all"
    n=$((n + 1))
done
sort -n "$work/all" | awk -v s="$size" '{a[NR] = $1} END {printf "median title peak RSS at %s: %.1f MB\n", s, a[int((NR + 1) / 2)]}'
