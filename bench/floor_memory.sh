#!/bin/sh
# The memory floor under the desktop game: peak RSS (/usr/bin/time -v) of a program that only
# opens a window of the game's size on a virtual display (Xvfb), draws it through SDL's software
# path sixty times a second and opens the sound device (bench_floor_sdl), and of the same program
# linking and opening every library the game links (bench_floor_libs: pictures, fonts, the sound
# mixer, SQLite), for SECONDS_MEASURED (default 10) seconds. What the game adds on its title is
# its peak minus the second figure. SIZE is the window (default 540x960). Runs RUNS times
# (default 3) and prints every run and the medians.
#
#   bench/floor_memory.sh [BUILD_DIR]        (default: build)
set -eu
here=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$here/build}
runs=${RUNS:-3}
seconds=${SECONDS_MEASURED:-10}
size=${SIZE:-540x960}
for p in bench_floor_sdl bench_floor_libs; do
    [ -x "$build/$p" ] || { echo "no $p in $build: build it first" >&2; exit 1; }
done
work_name=floormemory
. "$here/bench/xvfb.sh"
for p in bench_floor_sdl bench_floor_libs; do
    : >"$work/$p"
    n=1
    while [ $n -le "$runs" ]; do
        /usr/bin/time -v -o "$work/time" "$build/$p" "$size" "$seconds" >/dev/null 2>&1 ||
            { echo "$p failed" >&2; exit 1; }
        awk -v p=$p '/Maximum resident/ {printf "%s %.1f\n", p, $NF / 1024}' "$work/time"
        awk '/Maximum resident/ {printf "%.1f\n", $NF / 1024}' "$work/time" >>"$work/$p"
        n=$((n + 1))
    done
done
for p in bench_floor_sdl bench_floor_libs; do
    sort -n "$work/$p" | awk -v p=$p -v s="$size" '{a[NR] = $1} END {printf "median %s peak RSS at %s: %.1f MB\n", p, s, a[int((NR + 1) / 2)]}'
done
