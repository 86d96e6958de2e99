#!/usr/bin/env bash
# Prints every character the game's texts can hold, for cutting the font down to them: the
# printable ASCII characters (every digit, sign and letter a number or an English word can
# take), and every other character of a string in the game's own code (screens, play,
# progress, services), so a text added there keeps its glyphs. tests/progress's
# GameTextFontTest checks a font against the texts the game builds.
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
printf ' '
for ((c = 0x21; c <= 0x7e; c++)); do printf "\\$(printf '%03o' "$c")"; done
# Non-ASCII characters inside string literals of the game's sources.
cat "$root"/src/{play,progress,screens,services}/*.{h,cpp} \
  | grep -o '"\([^"\\]\|\\.\)*"' | LC_ALL=C grep -o '[^ -~]\+' | LC_ALL=C.UTF-8 grep -o . | sort -u | tr -d '\n' || true
echo
