#!/usr/bin/env bash
# Builds SDL2_mixer and SDL2_image from Debian's source packages as static libraries for the
# desktop game, into a prefix named after their versions outside the build tree, so that later
# builds (and other clones) reuse it. Run by CMake at configure time.
#
#   tools/native/build-libs.sh WORKDIR      prints the prefix as its last line
#
# Why: Debian's shared SDL2_mixer links every decoder it knows (MIDI synthesis with its sound
# fonts, tracker modules, FLAC, Opus) and those pull in some fifteen more libraries, GLib among
# them; loading them costs the game megabytes of memory for formats it never plays. Built here,
# SDL2_mixer keeps WAV, Ogg Vorbis and MP3 only (its built-in decoders), and SDL2_image PNG and
# JPEG, through the system's libpng and libjpeg, so that pictures decode exactly as before, and
# lossless WebP, whose library is opened only when the first WebP picture is read: the page's
# copy of the store holds them, and the check that draws every screen from that copy
# (tools/web/check-pack.sh) draws with this game.
# The prefix is ${QUORRIN_NATIVE_LIBS_CACHE:-${XDG_CACHE_HOME:-~/.cache}/quorrin}/native-libs-
# <versions>; a prefix is complete once its "complete" stamp is written.
set -euo pipefail

work=${1:?usage: build-libs.sh WORKDIR}
mkdir -p "$work"
work=$(cd "$work" && pwd)
here=$(cd "$(dirname "$0")/.." && pwd)
jobs=${JOBS:-$(nproc)}
cache_root=${QUORRIN_NATIVE_LIBS_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/quorrin}
cc=${CC:-cc}
source "$here/debian-sources.sh"

for tool in cmake "$cc" apt-get dpkg-source; do
  command -v "$tool" >/dev/null || { echo "native-libs: $tool is missing" >&2; exit 1; }
done
# What the built libraries are compiled against, and how: part of the prefix's name. The recipe
# hash covers the compiler's full version and this script and its helper (every option below),
# so a changed option or compiler never reuses another build's prefix.
against="cc$("$cc" -dumpversion)"
for p in libsdl2-dev libpng-dev libjpeg62-turbo-dev libwebp-dev; do
  v=$(dpkg-query -W -f='${Version}' "$p" 2>/dev/null) || { echo "native-libs: $p is not installed" >&2; exit 1; }
  against+="-${p}_$v"
done
against+="-r$(build_recipe_hash "$cc" "$0" "$here/debian-sources.sh")"
against=$(echo "$against" | tr -c 'A-Za-z0-9._+\n-' '_')
mkdir -p "$cache_root"
remove_dead_partials "$cache_root"

source_packages=(libsdl2-mixer libsdl2-image)
debian_sources_init "$work"
if ! debian_sources_have_lists; then
  last=$(newest_complete_prefix "$cache_root/native-libs-$against-")
  if [ -n "$last" ]; then
    echo "native-libs: no source package lists; reusing $last"
    echo "$last"
    exit 0
  fi
  echo "native-libs: cannot read the source package lists (network?) and nothing is cached" >&2
  exit 1
fi

declare -A version
debian_source_versions native-libs || exit 1
key=$against
for p in "${source_packages[@]}"; do key+="-${p}_${version[$p]}"; done
key=$(echo "$key" | tr -c 'A-Za-z0-9._+\n-' '_')
prefix=$cache_root/native-libs-$key
if [ -f "$prefix/complete" ]; then
  echo "native-libs: reusing $prefix"
  echo "$prefix"
  exit 0
fi

src=$work/src
debian_source_fetch_all "$src" native-libs || exit 1
mixer_src=$(debian_source_folder "$src" libsdl2-mixer "${version[libsdl2-mixer]}")
image_src=$(debian_source_folder "$src" libsdl2-image "${version[libsdl2-image]}")

# Built under a name of this run's own: two builds at once (two clones) do not mix their files.
mkdir -p "$cache_root"
stage=$prefix.partial.$$
rm -rf "$stage"
obj=$work/obj
rm -rf "$obj"
mkdir -p "$obj" "$stage"
trap 'rm -rf "$stage"' EXIT

# Position-independent: the phone's native library links them too.
cmake_lib() {
  local name=$1 source=$2
  shift 2
  echo "native-libs: $name"
  cmake -S "$source" -B "$obj/$name" -G "Unix Makefiles" -DCMAKE_C_COMPILER="$cc" \
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$stage" -DBUILD_SHARED_LIBS=OFF \
    -DCMAKE_POSITION_INDEPENDENT_CODE=ON "$@" >"$obj/$name.configure.log" 2>&1 ||
    { tail -30 "$obj/$name.configure.log" >&2; exit 1; }
  cmake --build "$obj/$name" -j"$jobs" >"$obj/$name.build.log" 2>&1 || { tail -30 "$obj/$name.build.log" >&2; exit 1; }
  cmake --install "$obj/$name" >"$obj/$name.install.log" 2>&1 || { tail -30 "$obj/$name.install.log" >&2; exit 1; }
}

cmake_lib SDL2_mixer "$mixer_src" -DSDL2MIXER_VENDORED=OFF -DSDL2MIXER_DEPS_SHARED=OFF \
  -DSDL2MIXER_SAMPLES=OFF -DSDL2MIXER_VORBIS=STB -DSDL2MIXER_MP3=ON -DSDL2MIXER_MP3_DRMP3=ON \
  -DSDL2MIXER_MP3_MPG123=OFF -DSDL2MIXER_FLAC=OFF -DSDL2MIXER_MOD=OFF -DSDL2MIXER_MIDI=OFF \
  -DSDL2MIXER_OPUS=OFF -DSDL2MIXER_WAVPACK=OFF -DSDL2MIXER_CMD=OFF
cmake_lib SDL2_image "$image_src" -DSDL2IMAGE_VENDORED=OFF -DSDL2IMAGE_DEPS_SHARED=OFF \
  -DSDL2IMAGE_BACKEND_STB=OFF -DSDL2IMAGE_SAMPLES=OFF -DSDL2IMAGE_TESTS=OFF \
  -DSDL2IMAGE_PNG=ON -DSDL2IMAGE_JPG=ON -DSDL2IMAGE_AVIF=OFF -DSDL2IMAGE_JXL=OFF \
  -DSDL2IMAGE_TIF=OFF -DSDL2IMAGE_WEBP=ON -DSDL2IMAGE_WEBP_SHARED=ON -DSDL2IMAGE_BMP=OFF -DSDL2IMAGE_GIF=OFF \
  -DSDL2IMAGE_LBM=OFF -DSDL2IMAGE_PCX=OFF -DSDL2IMAGE_PNM=OFF -DSDL2IMAGE_QOI=OFF \
  -DSDL2IMAGE_SVG=OFF -DSDL2IMAGE_TGA=OFF -DSDL2IMAGE_XCF=OFF -DSDL2IMAGE_XPM=OFF -DSDL2IMAGE_XV=OFF

for f in lib/libSDL2_mixer.a lib/libSDL2_image.a include/SDL2/SDL_mixer.h include/SDL2/SDL_image.h; do
  [ -f "$stage/$f" ] || { echo "native-libs: the build made no $f" >&2; exit 1; }
done
for p in "${source_packages[@]}"; do echo "$p ${version[$p]}"; done >"$stage/versions"
echo "$against" >>"$stage/versions"
# Moved into place whole: a build stopped half-way leaves no prefix behind, and one that
# another build finished meanwhile is kept.
if [ -f "$prefix/complete" ]; then
  echo "native-libs: another build made $prefix meanwhile"
else
  rm -rf "$prefix"
  mv "$stage" "$prefix"
  touch "$prefix/complete"
  echo "native-libs: built $prefix"
fi
echo "$prefix"
