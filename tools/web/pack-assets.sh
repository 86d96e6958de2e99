#!/usr/bin/env bash
# Makes the page's copy of the asset store, smaller to download and drawn exactly the same:
#   tools/web/pack-assets.sh STORE OUT THEMES
# 1. every PNG recompressed losslessly (optipng, keeping each picture's colour type and bit
#    depth, so every decoder reads the very same pixels, then its pixel data deflated again by
#    zopfli with the rows and their filters unchanged, deflate-png.mjs); each one is decoded
#    again and compared with the original, and any difference stops the build; then each one
#    that is smaller as lossless WebP becomes one, under its .png name (SDL_image tells a
#    picture's kind by its first bytes), its pixels checked the same way (webp-pictures.mjs);
#    then the large, busy PNGs that brotli packs much better uncompressed keep their rows in
#    stored deflate blocks, checked the same way (store-png.mjs);
# 2. every JPEG with its Huffman tables optimised (jpegtran -optimize: the same coefficients,
#    so the same pixels; each is decoded before and after and any difference stops the build),
#    still a baseline JPEG, without metadata (none is read);
# 3. the four WAV effects as Ogg Vorbis at the quality of the game's other effects (the pack
#    comes out smaller over the wire even for the shortest, 300 bytes larger as Ogg than as a
#    WAV file, which brotli compresses worse inside the pack), under their .wav names (the mixer tells a sound's kind by its first bytes, and the game and its audio
#    log keep the names): each is decoded again and must hold the same channels, rate and
#    number of samples;
# 4. the two looping themes as THEMES holds them (assetgen --web-themes: Ogg Vorbis made from
#    the same samples as the MP3s, smaller and looping without the MP3s' padding), under the
#    MP3s' names like the effects above; a theme missing from THEMES, or one that is no Ogg
#    file, stops the build;
# 5. the font cut down to the characters the game's texts can hold (font-chars.sh) with their
#    outlines, hinting and layout tables as they are;
# 6. everything else copied as it is, but for the desktop's icon (icon.png, which the game never
#    reads; the page's own icons are made from the store's by finish-dist.sh).
# OUT is made anew; STORE is only read. The zopfli and WebP results are kept in $PACK_CACHE (by
# default pack-cache beside OUT), as those steps take about a minute each.
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
if (($# != 3)); then
  echo "usage: tools/web/pack-assets.sh STORE OUT THEMES" >&2
  exit 2
fi
store=$1 out=$2 themes=$3
if [[ ! -f "$store/fonts/Myriad Apple.ttf" ]]; then
  echo "pack-assets: $store is no asset store (no fonts/Myriad Apple.ttf)" >&2
  exit 1
fi
for tool in optipng zopfli cwebp dwebp jpegtran djpeg oggenc oggdec pyftsubset; do
  command -v "$tool" >/dev/null || { echo "pack-assets: $tool is missing (tools/install-deps.sh web installs it)" >&2; exit 1; }
done
jobs=${JOBS:-6}

rm -rf "$out"
mkdir -p "$out"
cp -a "$store/." "$out/"

# ---- pictures ---------------------------------------------------------------------------------
# -nc -nb: no change of colour type or bit depth; -strip all: no metadata chunks (none is read).
find "$out" -name '*.png' -print0 | xargs -0 -P "$jobs" -n 8 optipng -quiet -o2 -nc -nb -strip all
cache=${PACK_CACHE:-$(dirname "$out")/pack-cache}
find "$out" -name '*.png' -print0 | xargs -0 env JOBS="$jobs" node "$root/tools/web/deflate-png.mjs" "$cache/png"
node "$root/tools/web/same-pixels.mjs" "$store" "$out"
find "$out" -name '*.png' -print0 | xargs -0 env JOBS="$jobs" node "$root/tools/web/webp-pictures.mjs" "$cache/webp"
find "$out" -name '*.png' -print0 | xargs -0 node "$root/tools/web/store-png.mjs"
rm "$out/icon.png"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
jpeg_before=0 jpeg_after=0
while IFS= read -r -d '' jpeg; do
  jpegtran -copy none -optimize -outfile "$work/optimised.jpg" "$jpeg"
  djpeg -pnm -outfile "$work/before.pnm" "$jpeg"
  djpeg -pnm -outfile "$work/after.pnm" "$work/optimised.jpg"
  if ! cmp -s "$work/before.pnm" "$work/after.pnm"; then
    echo "pack-assets: ${jpeg#"$out"/} decodes differently once optimised" >&2
    exit 1
  fi
  jpeg_before=$((jpeg_before + $(stat -c %s "$jpeg")))
  if (($(stat -c %s "$work/optimised.jpg") < $(stat -c %s "$jpeg"))); then mv "$work/optimised.jpg" "$jpeg"; fi
  jpeg_after=$((jpeg_after + $(stat -c %s "$jpeg")))
done < <(find "$out" -name '*.jpg' -print0)
echo "pack-assets: JPEGs decode the same, $jpeg_before bytes to $jpeg_after"

# ---- sounds -----------------------------------------------------------------------------------
# Quality 4 is the 0.4 tools/assetgen gives its own Ogg effects.
samples() { python3 -c 'import sys, wave; w = wave.open(sys.argv[1]); print(w.getnchannels(), w.getframerate(), w.getnframes())' "$1"; }
while IFS= read -r -d '' effect; do
  oggenc -Q -q 4 --serial 1 -o "$work/effect.ogg" "$effect"
  oggdec -Q -o "$work/decoded.wav" "$work/effect.ogg"
  if [[ $(samples "$effect") != "$(samples "$work/decoded.wav")" ]]; then
    echo "pack-assets: ${effect#"$out"/} as Ogg holds $(samples "$work/decoded.wav") (channels, rate, samples), not $(samples "$effect")" >&2
    exit 1
  fi
  echo "pack-assets: ${effect#"$out"/} as Ogg, $(stat -c %s "$effect") bytes to $(stat -c %s "$work/effect.ogg")"
  mv "$work/effect.ogg" "$effect"
done < <(find "$out" -name '*.wav' -print0)

# ---- the themes -------------------------------------------------------------------------------
while IFS= read -r -d '' theme; do
  name=${theme#"$out"/}
  if [[ ! -f $themes/$name || $(head -c 4 "$themes/$name") != OggS ]]; then
    echo "pack-assets: $themes has no Ogg file for $name (assetgen --web-themes $themes)" >&2
    exit 1
  fi
  echo "pack-assets: $name as Ogg, $(stat -c %s "$theme") bytes to $(stat -c %s "$themes/$name")"
  cp "$themes/$name" "$theme"
done < <(find "$out" -name '*.mp3' -print0)

# ---- the font ---------------------------------------------------------------------------------
font="$out/fonts/Myriad Apple.ttf"
chars=$work/chars.txt
"$root/tools/web/font-chars.sh" >"$chars"
pyftsubset "$store/fonts/Myriad Apple.ttf" --text-file="$chars" --output-file="$font.part" \
  --layout-features='*' --name-IDs='*' --name-languages='*' --notdef-outline
mv "$font.part" "$font"

echo "pack-assets: $(du -sb "$store" | cut -f1) bytes in $store, $(du -sb "$out" | cut -f1) in $out"
