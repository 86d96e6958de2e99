#!/usr/bin/env bash
# Plays GAMES autoplayed games of every mode (Classic, Challenge and each Adventure level in
# turn, seed = the game's number, at five window shapes), records each with --record, verifies
# the replay with --headless --verify in a process of its own, and counts how many replay to
# the same end and score. Writes the count into docs/performance.md (between its
# "tools/replay/determinism.sh" markers) and lists any game that did not hold.
#
#   tools/replay/determinism.sh [BUILD_DIR] [GAMES]        (default: build, 10000; JOBS=8)
set -euo pipefail
here=$(cd "$(dirname "$0")/../.." && pwd)
build=$(cd "${1:-$here/build}" && pwd)
games=${2:-10000}
jobs=${JOBS:-8}
work=$(mktemp -d /tmp/quorrin-determinism-XXXXXX)
trap 'rm -rf "$work"' EXIT INT TERM
export QUORRIN_BIN="$build/quorrin" SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy
[ -n "${QUORRIN_ASSETS:-}" ] || export QUORRIN_ASSETS="$build/assets"

# one N: plays and verifies game N, prints "ok N" or "FAIL N MODE SEED SIZE: what happened"
one() {
    n=$1
    k=$((n % 62))
    case $k in
        0) mode=classic ;;
        1) mode=challenge ;;
        *) l=$((k - 2)); mode="adventure:$((l / 20 + 1)):$((l % 20 + 1))" ;;
    esac
    case $((n % 5)) in
        0) size=720x1280 ;; 1) size=1080x1920 ;; 2) size=1080x2400 ;; 3) size=1536x2048 ;; *) size=900x1500 ;;
    esac
    d=$(mktemp -d "$WORK/game-XXXXXX")
    if ! played=$("$QUORRIN_BIN" --headless --autoplay "$mode" --seed "$n" --size "$size" --data-dir "$d" \
            --record "$d/game.qrp" 2>/dev/null); then
        echo "FAIL $n $mode $n $size: the game did not play"
    elif ! verified=$("$QUORRIN_BIN" --headless --verify "$d/game.qrp" 2>/dev/null); then
        echo "FAIL $n $mode $n $size: $verified"
    else
        # The result is the last line (the platform may say something about the store first).
        score=$(echo "$played" | tail -n 1 | awk '{print $3}')
        case "$verified" in
            *" score $score frames "*" ok") echo "ok $n" ;;
            *) echo "FAIL $n $mode $n $size: played '$played', verified '$verified'" ;;
        esac
    fi
    rm -rf "$d"
}
export WORK=$work
export -f one
seq 1 "$games" | xargs -P "$jobs" -n 1 bash -c 'one "$0"' >"$work/results"
held=$(grep -c '^ok ' "$work/results" || true)
grep '^FAIL' "$work/results" || true
echo "$held of $games games replayed to the same end and score"

HELD=$held GAMES=$games COMMIT=$(git -C "$here" rev-parse --short HEAD) DOC="$here/docs/performance.md" python3 - <<'PY'
import os, re, time
doc = os.environ["DOC"]
line = (f"{os.environ['HELD']} of {os.environ['GAMES']} autoplayed games (Classic, Challenge and every Adventure "
        f"level in turn, five window shapes) replayed from their files in a process of their own to the same "
        f"end, frame and score ({time.strftime('%Y-%m-%d')}, commit {os.environ['COMMIT']}).")
block = f"<!-- tools/replay/determinism.sh -->\n{line}\n<!-- /tools/replay/determinism.sh -->"
text = open(doc).read()
pattern = re.compile(r"<!-- tools/replay/determinism.sh -->.*?<!-- /tools/replay/determinism.sh -->", re.S)
text = pattern.sub(block, text) if pattern.search(text) else text
open(doc, "w").write(text)
PY
