#!/usr/bin/env bash
# Builds the browser version into build-web/: the libraries (built once per version, see
# build-libs.sh), the asset store (the host's assetgen) and its smaller copy for the page
# (pack-assets.sh), the game through CMake under emcmake, and the page in build-web/dist/
# (index.html, quorrin.js, quorrin.wasm, the two packs quorrin.data and quorrin-rest.data of
# pack.mjs, and what tools/web/finish-dist.sh adds). Prints how long each stage took. With
# --bench it also makes build-web/bench-dist/: the same page with the play-step benchmark's
# export, which bench/web_report.mjs measures (the page players download does not carry it).
#
#   tools/web/build.sh [--bench]       (JOBS=N sets the parallel jobs, 6 by default)
#   PROFILE=1 tools/web/build.sh       the page into build-web/dist-profile, its code keeping
#                                      the functions' names for a browser's profiler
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
rm -rf "$out/web-themes"
"$out/host/assetgen" --web-themes "$out/web-themes"
JOBS=$jobs tools/web/pack-assets.sh "$out/assets" "$out/packed-assets" "$out/web-themes"
end assets

begin "game"
# emcmake's emulator setting names a node flag that node 20 rejects; nothing runs here.
game=$out/game dist=$out/dist profiling=OFF
if [[ ${PROFILE:-0} == 1 ]]; then game=$out/game-profile dist=$out/dist-profile profiling=ON; fi
emcmake cmake -S . -B "$game" -DCMAKE_BUILD_TYPE=Release -DCMAKE_CROSSCOMPILING_EMULATOR= \
  -DQUORRIN_WEB_LIBS="$prefix" -DQUORRIN_WEB_PROFILING=$profiling >/dev/null
targets=(quorrin_web)
((bench)) && targets+=(quorrin_web_bench)
cmake --build "$game" --target "${targets[@]}" -j"$jobs"
end game

begin "page"
rm -rf "$dist"
mkdir -p "$dist"
cp "$game/quorrin.js" "$game/quorrin.wasm" "$dist/"
node tools/web/pack.mjs "$out/packed-assets" tools/web/title-files.txt "$dist"
bash tools/web/finish-dist.sh "$dist"
if ((bench)); then
  rm -rf "$out/bench-dist"
  mkdir -p "$out/bench-dist"
  cp "$game/bench-page/quorrin.js" "$game/bench-page/quorrin.wasm" "$out/bench-dist/"
  node tools/web/pack.mjs "$out/packed-assets" tools/web/title-files.txt "$out/bench-dist"
  bash tools/web/finish-dist.sh "$out/bench-dist" "$out/assets"
fi
end page

timings+=("$(printf '%-10s %6.1f s' total "$(awk "BEGIN{print $(date +%s.%N) - $total_start}")")")
echo "== $dist:"
ls -l "$dist"
((bench)) && echo "== and build-web/bench-dist (with the benchmark's export)"
echo "== times"
printf '%s\n' "${timings[@]}"
