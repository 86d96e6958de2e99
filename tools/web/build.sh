#!/usr/bin/env bash
# Builds the browser version into build-web/: the libraries (built once per version, see
# build-libs.sh), the asset store (the host's assetgen), the game through CMake under emcmake,
# and the page in build-web/dist/ (index.html, quorrin.js, quorrin.wasm, quorrin.data, and what
# tools/web/finish-dist.sh adds). Prints how long each stage took. With --bench it also makes
# build-web/bench-dist/: the same page with the play-step benchmark's export, which
# bench/web_report.mjs measures (the page players download does not carry it).
#
#   tools/web/build.sh [--bench]       (JOBS=N sets the parallel jobs, 6 by default)
set -euo pipefail
bench=0
for arg in "$@"; do
  case $arg in
    --bench) bench=1 ;;
    *) echo "usage: tools/web/build.sh [--bench]" >&2; exit 2 ;;
  esac
done
cd "$(dirname "$0")/../.."
root=$(pwd)
out=$root/build-web
jobs=${JOBS:-6}
export NODE_PATH=/usr/share/nodejs

QUORRIN_DEPS=web source tools/install-deps.sh

mkdir -p "$out"
timings=()
stage_start=0
begin() { stage_start=$(date +%s.%N); echo "== $1"; }
end() {
  timings+=("$(printf '%-10s %6.1f s' "$1" "$(awk "BEGIN{print $(date +%s.%N) - $stage_start}")")")
}
total_start=$(date +%s.%N)

begin "libraries"
prefix=$(tools/web/build-libs.sh "$out/libs" | tee -a /dev/stderr | tail -1)
end libraries

# The asset store: written by assetgen built with the host's compiler.
begin "assets"
cmake -S tools/assetgen -B "$out/host" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUORRIN_ASSET_DIR="$out/assets" -Wno-dev >/dev/null
cmake --build "$out/host" -j"$jobs"
end assets

begin "game"
# emcmake's emulator setting names a node flag that node 20 rejects; nothing runs here.
emcmake cmake -S . -B "$out/game" -DCMAKE_BUILD_TYPE=Release -DCMAKE_CROSSCOMPILING_EMULATOR= \
  -DQUORRIN_WEB_LIBS="$prefix" -DQUORRIN_WEB_ASSETS="$out/assets" >/dev/null
targets=(quorrin_web)
((bench)) && targets+=(quorrin_web_bench)
cmake --build "$out/game" --target "${targets[@]}" -j"$jobs"
end game

begin "page"
dist=$out/dist
rm -rf "$dist"
mkdir -p "$dist"
cp "$out/game/quorrin.js" "$out/game/quorrin.wasm" "$out/game/quorrin.data" "$dist/"
bash tools/web/finish-dist.sh "$dist"
if ((bench)); then
  rm -rf "$out/bench-dist"
  mkdir -p "$out/bench-dist"
  cp "$out/game/bench-page/quorrin.js" "$out/game/bench-page/quorrin.wasm" "$out/game/bench-page/quorrin.data" "$out/bench-dist/"
  bash tools/web/finish-dist.sh "$out/bench-dist" "$out/assets"
fi
end page

timings+=("$(printf '%-10s %6.1f s' total "$(awk "BEGIN{print $(date +%s.%N) - $total_start}")")")
echo "== build-web/dist:"
ls -l "$dist"
((bench)) && echo "== and build-web/bench-dist (with the benchmark's export)"
echo "== times"
printf '%s\n' "${timings[@]}"
