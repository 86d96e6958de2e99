#!/usr/bin/env bash
# Makes the page's copy of the asset store, smaller to download and drawn exactly the same:
#   tools/web/pack-assets.sh STORE OUT
# 1. every PNG recompressed losslessly (optipng, keeping each picture's colour type and bit
#    depth, so every decoder reads the very same pixels); each one is decoded again and compared
#    with the original, and any difference stops the build;
# 2. the font cut down to the characters the game's texts can hold (font-chars.sh) with their
#    outlines, hinting and layout tables as they are;
# 3. everything else copied as it is.
# OUT is made anew; STORE is only read.
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
if (($# != 2)); then
  echo "usage: tools/web/pack-assets.sh STORE OUT" >&2
  exit 2
fi
store=$1 out=$2
if [[ ! -f "$store/fonts/Myriad Apple.ttf" ]]; then
  echo "pack-assets: $store is no asset store (no fonts/Myriad Apple.ttf)" >&2
  exit 1
fi
for tool in optipng pyftsubset; do
  command -v "$tool" >/dev/null || { echo "pack-assets: $tool is missing (tools/install-deps.sh web installs it)" >&2; exit 1; }
done
jobs=${JOBS:-6}

rm -rf "$out"
mkdir -p "$out"
cp -a "$store/." "$out/"

# ---- pictures ---------------------------------------------------------------------------------
# -nc -nb: no change of colour type or bit depth; -strip all: no metadata chunks (none is read).
find "$out" -name '*.png' -print0 | xargs -0 -P "$jobs" -n 8 optipng -quiet -o2 -nc -nb -strip all
node "$root/tools/web/same-pixels.mjs" "$store" "$out"

# ---- the font ---------------------------------------------------------------------------------
font="$out/fonts/Myriad Apple.ttf"
chars=$(mktemp)
trap 'rm -f "$chars"' EXIT
"$root/tools/web/font-chars.sh" >"$chars"
pyftsubset "$store/fonts/Myriad Apple.ttf" --text-file="$chars" --output-file="$font.part" \
  --layout-features='*' --name-IDs='*' --name-languages='*' --notdef-outline
mv "$font.part" "$font"

echo "pack-assets: $(du -sb "$store" | cut -f1) bytes in $store, $(du -sb "$out" | cut -f1) in $out"
