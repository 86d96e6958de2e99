#!/bin/sh
# Whole-process memory and speed of the headless runner (/usr/bin/time -v), RUNS times each
# (default 3), medians printed:
#   session  peak resident memory of a session through every screen: title, options, rate, exit,
#            Adventure worlds and levels, a level with its help and pause menu, a lost level's
#            results, mode select, a Classic game dropped until the well overflows and its
#            results, a Challenge game run out of time; a shot (a drawn frame) on every screen
#   idle     peak resident memory of the runner left on the title for 10 s of game time
#   classic  wall time and peak memory of ten minutes of a Classic game (36,000 frames) from a
#            script that keeps pressing buttons, drawn only at one shot at the end
#
#   bench/session_memory.sh [BUILD_DIR]        (default: build)
set -eu
here=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$here/build}
game=$build/quorrin
runs=${RUNS:-3}
[ -x "$game" ] || { echo "no game at $game: build it first" >&2; exit 1; }
work=$(mktemp -d /tmp/quorrin-session-XXXXXX)
trap 'rm -rf "$work"' EXIT INT TERM
export SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy

s=$work/session.txt
{
    echo "wait 4"; echo "shot $work/title.png"
    echo "tap 360 525"; echo "wait 2"; echo "shot $work/options.png"; echo "back"; echo "wait 2"
    echo "tap 80 220"; echo "wait 2"; echo "shot $work/rate.png"; echo "back"; echo "wait 2"
    echo "back"; echo "wait 2"; echo "shot $work/exit.png"; echo "back"; echo "wait 2"
    echo "tap 360 755"; echo "wait 3"; echo "shot $work/worlds.png"
    echo "tap 360 772"; echo "wait 3"; echo "shot $work/levels.png"
    echo "tap 100 1000"; echo "wait 6"; echo "shot $work/help.png"; echo "back"; echo "wait 1"
    echo "tap 72 1128"; echo "wait 2"; echo "shot $work/pause.png"; echo "back"; echo "wait 2"
    echo "shot $work/level.png"; echo "wait 70"; echo "shot $work/results.png"
    echo "tap 668 868"; echo "wait 3"; echo "back"; echo "wait 2"; echo "back"; echo "wait 2"
    echo "tap 360 870"; echo "wait 3"; echo "shot $work/mode.png"
    echo "tap 272 740"; echo "wait 5"
    i=0; while [ $i -lt 120 ]; do echo "tap 604 100"; echo "wait 0.4"; i=$((i + 1)); done
    echo "shot $work/classic-results.png"
    echo "tap 668 868"; echo "wait 3"; echo "shot $work/after-classic.png"
    echo "tap 360 870"; echo "wait 3"; echo "tap 432 432"; echo "wait 5"; echo "shot $work/challenge.png"; echo "wait 40"
    echo "shot $work/challenge-results.png"
} >"$s"
printf 'wait 10\n' >"$work/idle.txt"
c=$work/classic.txt
{   # ten minutes: left, right, turn and one row down, over and over; a drop now and then
    echo "wait 5"; echo "back"; echo "wait 1"   # the first game's help popup
    i=0
    while [ $i -lt 1500 ]; do
        echo "tap 100 90"; echo "frames 5"; echo "tap 440 90"; echo "frames 5"
        echo "tap 270 90"; echo "frames 5"; echo "tap 604 100"; echo "frames 7"
        i=$((i + 1))
    done
    echo "shot $work/classic-end.png"
} >"$c"

measure() {   # name script [options]: prints "name seconds peak_MB"
    name=$1; script=$2; shift 2
    rm -rf "$work/data"
    /usr/bin/time -v -o "$work/time" "$game" --headless --script "$script" --data-dir "$work/data" --seed 5 "$@" \
        >/dev/null 2>"$work/err" || { cat "$work/err" >&2; exit 1; }
    awk -v n="$name" '/Maximum resident/ {m = $NF / 1024} /Elapsed \(wall/ {split($NF, t, ":"); s = t[1] * 60 + t[2]}
        END {printf "%s %.2f %.1f\n", n, s, m}' "$work/time"
}
: >"$work/all"
n=1
while [ $n -le "$runs" ]; do
    measure session "$s" | tee -a "$work/all"
    measure idle "$work/idle.txt" | tee -a "$work/all"
    measure classic "$c" --start classic | tee -a "$work/all"
    n=$((n + 1))
done
for k in session idle classic; do
    grep "^$k " "$work/all" | sort -n -k3 | awk -v k=$k '{m[NR] = $3} END {printf "median %-8s peak RSS: %.1f MB\n", k, m[int((NR + 1) / 2)]}'
    grep "^$k " "$work/all" | sort -n -k2 | awk -v k=$k '{s[NR] = $2} END {printf "median %-8s wall:     %.2f s\n", k, s[int((NR + 1) / 2)]}'
done
if [ -n "${KEEP_SHOTS:-}" ]; then mkdir -p "$KEEP_SHOTS"; cp "$work"/*.png "$KEEP_SHOTS"/; fi
