#!/usr/bin/env bash
# Checks the page's copy of the asset store against the store itself, with the desktop build:
#   tools/web/check-pack.sh [STORE PACKED]     (build-web/assets and build-web/packed-assets)
# 1. every screen of tools/shots.py comes out byte for byte the same from both stores;
# 2. the cut-down font has a glyph for every text the game can show (GameTextFontTest);
# 3. the title still reads exactly the files tools/web/title-files.txt lists.
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
store=$(cd "${1:-$root/build-web/assets}" && pwd)
packed=$(cd "${2:-$root/build-web/packed-assets}" && pwd)
game=$root/build/quorrin
for f in "$game" "$root/build/test_assets"; do
  [[ -x $f ]] || { echo "check-pack: $f is not built (cmake --build build)" >&2; exit 1; }
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
status=0

QUORRIN_ASSETS=$store python3 "$root/tools/shots.py" --game "$game" --out "$work/store" >/dev/null
QUORRIN_ASSETS=$packed python3 "$root/tools/shots.py" --game "$game" --out "$work/packed" >/dev/null
shots=0
for shot in "$work/store"/*.png; do
  shots=$((shots + 1))
  if ! cmp -s "$shot" "$work/packed/$(basename "$shot")"; then
    echo "check-pack: $(basename "$shot") differs when drawn from $packed" >&2
    status=1
  fi
done
((shots > 0)) || { echo "check-pack: no shots were made" >&2; exit 1; }
((status)) || echo "check-pack: $shots shots the same from both stores"

if ! SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy QUORRIN_TEXT_FONT="$packed/fonts/Myriad Apple.ttf" \
     "$root/build/test_assets" --gtest_filter='GameTextFontTest.*' --gtest_brief=1; then
  echo "check-pack: the page's font lacks glyphs the game's texts need" >&2
  status=1
fi

"$root/tools/web/list-title-files.sh" "$game" --check || status=1
exit $status
