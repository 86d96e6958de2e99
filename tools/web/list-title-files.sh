#!/usr/bin/env bash
# Writes tools/web/title-files.txt: the files of the asset store that the title screen reads
# from the launch through half a minute on it without a touch, one path a line, sorted. The page
# fetches these first and starts the game on them; the rest of the store follows (see
# tools/web/pack.mjs). Found by watching the desktop game's headless runner open its files:
#   tools/web/list-title-files.sh [GAME] [--check]
# GAME is the desktop build's executable (build/quorrin by default); --check only compares the
# list the game reads now with the one written, and fails when they differ.
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
game=$root/build/quorrin
check=0
for arg in "$@"; do
  case $arg in
    --check) check=1 ;;
    *) game=$arg ;;
  esac
done
[[ -x $game ]] || { echo "list-title-files: $game is not built (cmake --build build)" >&2; exit 1; }
command -v strace >/dev/null || { echo "list-title-files: strace is missing" >&2; exit 1; }
assets=$(cd "$(dirname "$game")" && pwd)/assets
[[ -d $assets ]] || { echo "list-title-files: no asset store beside $game" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
printf 'wait 30\n' >"$work/script"
mkdir "$work/data"
SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy QUORRIN_ASSETS="$assets" \
  strace -f -qq -e trace=openat -o "$work/trace" \
  "$game" --headless --script "$work/script" --size 720x1280 --seed 1 --data-dir "$work/data" >/dev/null
# Successful opens below the store only.
grep -v ' = -1 ' "$work/trace" | sed -n "s|.*\"$assets/\([^\"]*\)\".*|\1|p" | sort -u >"$work/list"
[[ -s $work/list ]] || { echo "list-title-files: the game opened no file of $assets" >&2; exit 1; }

list=$root/tools/web/title-files.txt
if ((check)); then
  if ! diff -u "$list" "$work/list"; then
    echo "list-title-files: the title reads other files than $list lists; run tools/web/list-title-files.sh" >&2
    exit 1
  fi
  echo "list-title-files: the title reads the $(wc -l <"$list") files of $list"
else
  cp "$work/list" "$list"
  echo "list-title-files: $(wc -l <"$list") files written to $list"
fi
