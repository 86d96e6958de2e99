#!/usr/bin/env bash
# Builds the libraries of the browser build (SDL2, SDL2_image, SDL2_ttf, SDL2_mixer, freetype,
# SQLite, libwebp's decoder) from Debian's source packages with emscripten, into a prefix named after their
# versions outside the build tree, so that later builds (and other clones) reuse it.
#
#   tools/web/build-libs.sh WORKDIR      prints the prefix as its last line
#
# The sources come through a private apt sources list kept in WORKDIR: the machine's own apt
# sources are never changed. The prefix is ${QUORRIN_WEB_LIBS:-${XDG_CACHE_HOME:-~/.cache}/quorrin}
# /web-libs-<versions>; a prefix is complete once its "complete" stamp is written.
set -euo pipefail

work=${1:?usage: build-libs.sh WORKDIR}
mkdir -p "$work"
work=$(cd "$work" && pwd)
jobs=${JOBS:-6}
export NODE_PATH=/usr/share/nodejs
cache_root=${QUORRIN_WEB_LIBS:-${XDG_CACHE_HOME:-$HOME/.cache}/quorrin}

source_packages=(libsdl2 libsdl2-image libsdl2-ttf libsdl2-mixer freetype sqlite3 libwebp)

# The private apt state; with no package lists at all the newest complete prefix of this
# compiler serves.
source "$(dirname "$0")/../debian-sources.sh"
# The compiler's full version and this script with its helper (every option below) name the
# prefix beside the package versions: a changed option never reuses another build's prefix.
recipe=r$(build_recipe_hash emcc "$0" "$(dirname "$0")/../debian-sources.sh")
mkdir -p "$cache_root"
remove_dead_partials "$cache_root"
debian_sources_init "$work"
if ! debian_sources_have_lists; then
  emcc_version=$(emcc -dumpversion 2>/dev/null || echo unknown)
  last=$(newest_complete_prefix "$cache_root/web-libs-emcc$emcc_version-$recipe-")
  if [ -n "$last" ]; then
    echo "build-libs: no source package lists; reusing $last"
    echo "$last"
    exit 0
  fi
  echo "build-libs: cannot read the source package lists (network?) and nothing is cached" >&2
  exit 1
fi

# The version of each source package, as apt would fetch it now.
declare -A version
debian_source_versions build-libs || exit 1
emcc_version=$(emcc -dumpversion 2>/dev/null || echo unknown)
key="emcc${emcc_version}-$recipe"
for p in "${source_packages[@]}"; do key+="-${p}_${version[$p]}"; done
key=$(echo "$key" | tr -c 'A-Za-z0-9._+\n-' '_')
prefix=$cache_root/web-libs-$key

if [ -f "$prefix/complete" ]; then
  echo "build-libs: reusing $prefix"
  echo "$prefix"
  exit 0
fi

# ---- fetching the sources -------------------------------------------------------------------
src=$work/src
debian_source_fetch_all "$src" build-libs || exit 1
folder() { debian_source_folder "$src" "$1" "${version[$1]}" || exit 1; }
sdl_src=$(folder libsdl2)
image_src=$(folder libsdl2-image)
ttf_src=$(folder libsdl2-ttf)
mixer_src=$(folder libsdl2-mixer)
freetype_src=$(folder freetype)
sqlite_src=$(folder sqlite3)
webp_src=$(folder libwebp)

# Built under a name of this run's own: two builds at once (two clones) do not mix their files.
stage=$prefix.partial.$$
rm -rf "$stage"
trap 'rm -rf "$stage"' EXIT
mkdir -p "$stage/lib" "$stage/include/SDL2"
obj=$work/obj
rm -rf "$obj"
mkdir -p "$obj"
# SDL, its mixer and its font wrapper are built for size: in the page their time goes to
# drawing calls and mixing, which the browser and the GPU do most of. FreeType and the picture
# decoders keep their speed (a scene's labels and pictures are made as it starts).
cflags=(-O2)
size_flags=(-Os)

# ---- SDL2: its sources compiled directly with its own emscripten configuration --------------
# (its CMake configure links every check through emcc and takes minutes)
echo "build-libs: SDL2"
cp "$sdl_src"/include/*.h "$stage/include/SDL2/"
# SDL's own character set conversions (UTF-8, UTF-16, UTF-32, UCS, Latin-1: all SDL and the
# game convert) instead of the C library's iconv, whose tables of the East Asian character sets
# would be some 130 kB of the code.
sed -e 's|^#define HAVE_ICONV_H 1$|/* #undef HAVE_ICONV_H */|' -e 's|^#define HAVE_ICONV 1$|/* #undef HAVE_ICONV */|' \
  "$sdl_src/include/SDL_config_emscripten.h" >"$stage/include/SDL2/SDL_config.h"
grep -q 'HAVE_ICONV 1' "$stage/include/SDL2/SDL_config.h" && { echo "build-libs: SDL still uses iconv" >&2; exit 1; }
# Without joysticks and sensors: the page starts only SDL's video, events and sound (the
# desktop's game controllers are its own host's), so their code is never reached.
sed -i -e 's|^#define SDL_JOYSTICK_EMSCRIPTEN 1$|#define SDL_JOYSTICK_DISABLED 1|' \
  -e 's|^#define SDL_SENSOR_DUMMY 1$|#define SDL_SENSOR_DISABLED 1|' "$stage/include/SDL2/SDL_config.h"
for off in SDL_JOYSTICK_DISABLED SDL_SENSOR_DISABLED SDL_HAPTIC_DISABLED SDL_HIDAPI_DISABLED; do
  grep -q "^#define $off 1$" "$stage/include/SDL2/SDL_config.h" || { echo "build-libs: SDL's configuration lacks $off" >&2; exit 1; }
done
sdl_dirs=(. atomic audio cpuinfo dynapi events file haptic hidapi joystick libm locale misc power
          render render/opengles2 render/software sensor stdlib thread timer video video/yuv2rgb
          audio/emscripten audio/disk audio/dummy video/emscripten video/dummy
          joystick/emscripten joystick/dummy joystick/virtual haptic/dummy sensor/dummy
          filesystem/emscripten loadso/dlopen timer/unix thread/generic
          locale/emscripten misc/emscripten power/emscripten main/dummy)
sdl_sources=()
for d in "${sdl_dirs[@]}"; do
  [ -d "$sdl_src/src/$d" ] || continue
  for f in "$sdl_src/src/$d"/*.c; do [ -e "$f" ] && sdl_sources+=("$f"); done
done
mkdir -p "$obj/sdl"
# Without YUV textures, RLE-coded surfaces and the fast paths of 16-bit RGB565 surfaces, none of
# which the game makes: blits and the renderers draw the same pixels without them.
sdl_flags=(-DSDL_HAVE_YUV=0 -DSDL_HAVE_RLE=0 -DSDL_HAVE_BLIT_N_RGB565=0)
printf '%s\n' "${sdl_sources[@]}" | xargs -P "$jobs" -I{} sh -c '
  f="$1"; o="$2/$(echo "$f" | sed "s|/\./|/|; s|.*/src/||; s|/|_|g").o"
  emcc '"${size_flags[*]} ${sdl_flags[*]}"' -I"$3" -I"$4/src" -I"$4/include" -DUSING_GENERATED_CONFIG_H -c "$f" -o "$o"
' _ {} "$obj/sdl" "$stage/include/SDL2" "$sdl_src"
emar rcs "$stage/lib/libSDL2.a" "$obj"/sdl/*.o
sdl_version=${version[libsdl2]#*:}
sdl_version=${sdl_version%%+*}
sdl_version=${sdl_version%-*}
mkdir -p "$stage/lib/pkgconfig" "$stage/lib/cmake/SDL2"
cat >"$stage/lib/pkgconfig/sdl2.pc" <<EOF
prefix=$prefix
libdir=\${prefix}/lib
includedir=\${prefix}/include
Name: sdl2
Description: SDL2 for emscripten
Version: $sdl_version
Libs: -L\${libdir} -lSDL2
Cflags: -I\${includedir} -I\${includedir}/SDL2
EOF
# The companions' CMake files look SDL2 up as a package: these are the targets they want.
cat >"$stage/lib/cmake/SDL2/SDL2Config.cmake" <<EOF
set(SDL2_FOUND TRUE)
set(SDL2_VERSION "$sdl_version")
set(SDL2_INCLUDE_DIRS "$stage/include;$stage/include/SDL2")
set(SDL2_LIBRARIES "$stage/lib/libSDL2.a")
if(NOT TARGET SDL2::SDL2)
  add_library(SDL2::SDL2 STATIC IMPORTED)
  set_target_properties(SDL2::SDL2 PROPERTIES IMPORTED_LOCATION "$stage/lib/libSDL2.a"
    INTERFACE_INCLUDE_DIRECTORIES "$stage/include;$stage/include/SDL2")
endif()
if(NOT TARGET SDL2::SDL2-static)
  add_library(SDL2::SDL2-static ALIAS SDL2::SDL2)
endif()
if(NOT TARGET SDL2::SDL2main)
  add_library(SDL2::SDL2main INTERFACE IMPORTED)
endif()
EOF
cp "$stage/lib/cmake/SDL2/SDL2Config.cmake" "$stage/lib/cmake/SDL2/sdl2-config.cmake"
echo "set(PACKAGE_VERSION \"$sdl_version\")
set(PACKAGE_VERSION_COMPATIBLE TRUE)" >"$stage/lib/cmake/SDL2/SDL2ConfigVersion.cmake"

# A companion library through its own CMake files. emcmake's emulator setting names a node
# flag that node 20 rejects; nothing here runs a built program, so it is cleared.
cmake_lib() {
  local name=$1 source=$2
  shift 2
  echo "build-libs: $name"
  emcmake cmake -S "$source" -B "$obj/$name" -G "Unix Makefiles" \
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$stage" -DCMAKE_PREFIX_PATH="$stage" \
    -DCMAKE_FIND_ROOT_PATH="$stage" -DCMAKE_CROSSCOMPILING_EMULATOR= \
    -DBUILD_SHARED_LIBS=OFF -DCMAKE_C_FLAGS="${cflags[*]}" "$@" >"$obj/$name.configure.log" 2>&1 ||
    { tail -30 "$obj/$name.configure.log"; exit 1; }
  cmake --build "$obj/$name" -j"$jobs" >"$obj/$name.build.log" 2>&1 || { tail -30 "$obj/$name.build.log"; exit 1; }
  cmake --install "$obj/$name" >"$obj/$name.install.log" 2>&1 || { tail -30 "$obj/$name.install.log"; exit 1; }
}

# FreeType with the modules a TrueType face needs (the driver with its bytecode interpreter, its
# tables, the grey rasteriser: SDL_ttf's blended text at its normal hinting is all the game
# draws, never its mono kind): the other font formats' drivers, the compressed-file readers only
# the bitmap formats use, and the auto-hinter are left out of the code. FreeType hints a
# TrueType face with its own bytecode unless asked for light hinting or the face has no
# programs at all; the game's face has them (fpgm, prep), and SDL_ttf asks for normal hinting.
cat >"$freetype_src/include/freetype/config/ftmodule.h" <<'EOF_MODULES'
/* Written by tools/web/build-libs.sh: the modules of the browser build. */
FT_USE_MODULE( FT_Driver_ClassRec, tt_driver_class )
FT_USE_MODULE( FT_Module_Class, psnames_module_class )
FT_USE_MODULE( FT_Module_Class, sfnt_module_class )
FT_USE_MODULE( FT_Renderer_Class, ft_smooth_renderer_class )
EOF_MODULES
# Without the Adobe Glyph List (some 50 kB), which only maps the glyph names of fonts that have
# no Unicode character map (the game's TrueType face has one), and without the inflater that
# only compressed (WOFF) fonts need.
# Nor what the face does not hold: variations, embedded bitmaps, colour layers, SVG glyphs,
# BDF properties, and character maps of kinds other than 4 and 12.
ft_off=(FT_CONFIG_OPTION_ADOBE_GLYPH_LIST FT_CONFIG_OPTION_USE_ZLIB TT_CONFIG_OPTION_GX_VAR_SUPPORT
        TT_CONFIG_OPTION_EMBEDDED_BITMAPS TT_CONFIG_OPTION_COLOR_LAYERS FT_CONFIG_OPTION_SVG TT_CONFIG_OPTION_BDF TT_CONFIG_CMAP_FORMAT_0 TT_CONFIG_CMAP_FORMAT_2
        TT_CONFIG_CMAP_FORMAT_6 TT_CONFIG_CMAP_FORMAT_8 TT_CONFIG_CMAP_FORMAT_10 TT_CONFIG_CMAP_FORMAT_13
        TT_CONFIG_CMAP_FORMAT_14)
ftoption=$freetype_src/include/freetype/config/ftoption.h
for option in "${ft_off[@]}"; do
  sed -i "s|^#define $option\b.*|/* #undef $option */|" "$ftoption"
  grep -q "^/\* #undef $option \*/$" "$ftoption" || { echo "build-libs: FreeType's options lack $option" >&2; exit 1; }
done
cmake_lib freetype "$freetype_src" -DFT_DISABLE_ZLIB=ON -DFT_DISABLE_BZIP2=ON -DFT_DISABLE_PNG=ON \
  -DFT_DISABLE_HARFBUZZ=ON -DFT_DISABLE_BROTLI=ON
# libwebp's decoder alone (the page's pictures are lossless WebP where that is smaller than the
# PNG: tools/web/pack-assets.sh), on one thread, without the SIMD the page is not built for, and
# without its lossy decoder: the page's store holds lossless WebP only (webp-pictures.mjs makes
# them so), and a lossy one is refused as a feature this build lacks, which SDL_image reports
# as an error on loading it.
perl -0777 -pi -e 's/  if \(!headers\.is_lossless\) \{\n    VP8Decoder\* const dec = VP8New\(\);.*?\n    VP8Delete\(dec\);\n  \} else \{/  if (!headers.is_lossless) {\n    status = VP8_STATUS_UNSUPPORTED_FEATURE;  \/\* no lossy decoder in this build \*\/\n  } else {/s' \
  "$webp_src/src/dec/webp_dec.c"
grep -q 'no lossy decoder in this build' "$webp_src/src/dec/webp_dec.c" ||
  { echo "build-libs: libwebp's decoder has no lossy branch where expected (src/dec/webp_dec.c)" >&2; exit 1; }
cmake_lib libwebp "$webp_src" -DWEBP_ENABLE_SIMD=OFF -DWEBP_USE_THREAD=OFF -DWEBP_BUILD_ANIM_UTILS=OFF \
  -DWEBP_BUILD_CWEBP=OFF -DWEBP_BUILD_DWEBP=OFF -DWEBP_BUILD_GIF2WEBP=OFF -DWEBP_BUILD_IMG2WEBP=OFF \
  -DWEBP_BUILD_VWEBP=OFF -DWEBP_BUILD_WEBPINFO=OFF -DWEBP_BUILD_WEBPMUX=OFF -DWEBP_BUILD_EXTRAS=OFF \
  -DWEBP_BUILD_WEBP_JS=OFF -DWEBP_BUILD_LIBWEBPMUX=OFF
cmake_lib SDL2_image "$image_src" -DSDL2IMAGE_VENDORED=OFF -DSDL2IMAGE_BACKEND_STB=ON \
  -DSDL2IMAGE_AVIF=OFF -DSDL2IMAGE_JXL=OFF -DSDL2IMAGE_TIF=OFF -DSDL2IMAGE_WEBP=ON \
  -DSDL2IMAGE_WEBP_SHARED=OFF -Dwebp_LIBRARY="$stage/lib/libwebpdecoder.a" -Dwebp_INCLUDE_PATH="$stage/include" \
  -DSDL2IMAGE_BMP=OFF -DSDL2IMAGE_GIF=OFF -DSDL2IMAGE_LBM=OFF -DSDL2IMAGE_PCX=OFF -DSDL2IMAGE_PNM=OFF \
  -DSDL2IMAGE_QOI=OFF -DSDL2IMAGE_SVG=OFF -DSDL2IMAGE_TGA=OFF -DSDL2IMAGE_XCF=OFF -DSDL2IMAGE_XPM=OFF \
  -DSDL2IMAGE_XV=OFF -DSDL2IMAGE_JPG_SAVE=OFF -DSDL2IMAGE_PNG_SAVE=OFF \
  -DSDL2IMAGE_SAMPLES=OFF -DSDL2IMAGE_TESTS=OFF -DSDL2IMAGE_DEPS_SHARED=OFF
cmake_lib SDL2_ttf "$ttf_src" -DCMAKE_C_FLAGS_RELEASE="${size_flags[*]} -DNDEBUG" -DSDL2TTF_VENDORED=OFF -DSDL2TTF_HARFBUZZ=OFF -DSDL2TTF_SAMPLES=OFF \
  -DFREETYPE_LIBRARY="$stage/lib/libfreetype.a" -DFREETYPE_INCLUDE_DIRS="$stage/include/freetype2"
# WAV and Ogg Vorbis: the page's copy of the store holds no MP3 (tools/web/pack-assets.sh).
cmake_lib SDL2_mixer "$mixer_src" -DCMAKE_C_FLAGS_RELEASE="${size_flags[*]} -DNDEBUG" -DSDL2MIXER_VENDORED=OFF -DSDL2MIXER_DEPS_SHARED=OFF \
  -DSDL2MIXER_SAMPLES=OFF -DSDL2MIXER_VORBIS=STB -DSDL2MIXER_MP3=OFF \
  -DSDL2MIXER_MP3_MPG123=OFF -DSDL2MIXER_FLAC=OFF -DSDL2MIXER_MOD=OFF -DSDL2MIXER_MIDI=OFF \
  -DSDL2MIXER_OPUS=OFF -DSDL2MIXER_WAVPACK=OFF -DSDL2MIXER_CMD=OFF

# ---- SQLite: the amalgamation made by its own build on the host, compiled by emcc ----------
# Built for size (the store is read once and written a few times a game) and without what the
# game's store never asks of it (in the browser it keeps a rollback journal, never a write-ahead
# log: src/platform/UserDefault.cpp); the parser is generated without those parts too.
echo "build-libs: sqlite3"
sqlite_omit=(-DSQLITE_OMIT_LOAD_EXTENSION -DSQLITE_OMIT_WINDOWFUNC -DSQLITE_OMIT_VIRTUALTABLE
             -DSQLITE_OMIT_ALTERTABLE -DSQLITE_OMIT_ANALYZE
             -DSQLITE_OMIT_REINDEX -DSQLITE_OMIT_TRIGGER -DSQLITE_OMIT_FOREIGN_KEY -DSQLITE_OMIT_EXPLAIN
             -DSQLITE_OMIT_DATETIME_FUNCS -DSQLITE_OMIT_AUTHORIZATION -DSQLITE_OMIT_JSON
             -DSQLITE_OMIT_DEPRECATED -DSQLITE_OMIT_SHARED_CACHE -DSQLITE_OMIT_PROGRESS_CALLBACK
             -DSQLITE_OMIT_UTF16 -DSQLITE_OMIT_COMPLETE -DSQLITE_OMIT_GET_TABLE -DSQLITE_OMIT_DECLTYPE
             -DSQLITE_OMIT_TCL_VARIABLE -DSQLITE_OMIT_TRACE -DSQLITE_OMIT_DESERIALIZE
             -DSQLITE_OMIT_WAL -DSQLITE_OMIT_VIEW -DSQLITE_OMIT_CTE -DSQLITE_OMIT_INCRBLOB
             -DSQLITE_OMIT_AUTOVACUUM -DSQLITE_OMIT_GENERATED_COLUMNS -DSQLITE_OMIT_COMPOUND_SELECT
             -DSQLITE_OMIT_INTROSPECTION_PRAGMAS -DSQLITE_OMIT_BLOB_LITERAL
             -DSQLITE_OMIT_AUTOMATIC_INDEX
             -DSQLITE_OMIT_LIKE_OPTIMIZATION -DSQLITE_OMIT_OR_OPTIMIZATION -DSQLITE_OMIT_BETWEEN_OPTIMIZATION
             -DSQLITE_OMIT_XFER_OPT -DSQLITE_OMIT_LOCALTIME -DSQLITE_OMIT_CHECK -DSQLITE_OMIT_AUTOINCREMENT
             -DSQLITE_OMIT_QUICKBALANCE -DSQLITE_OMIT_BTREECOUNT -DSQLITE_OMIT_TRUNCATE_OPTIMIZATION
             -DSQLITE_OMIT_COMPILEOPTION_DIAGS -DSQLITE_OMIT_SCHEMA_PRAGMAS -DSQLITE_OMIT_SCHEMA_VERSION_PRAGMAS
             -DSQLITE_OMIT_CASE_SENSITIVE_LIKE_PRAGMA -DSQLITE_OMIT_TEMPDB
             -DSQLITE_OMIT_FLAG_PRAGMAS -DSQLITE_OMIT_CAST -DSQLITE_OMIT_HEX_INTEGER
             -DSQLITE_DEFAULT_MEMSTATUS=0)
mkdir -p "$obj/sqlite"
(cd "$obj/sqlite" && "$sqlite_src/configure" --disable-shared >configure.log 2>&1 &&
   make -j"$jobs" OPT_FEATURE_FLAGS="${sqlite_omit[*]}" sqlite3.c >make.log 2>&1) ||
  { tail -30 "$obj/sqlite/make.log" "$obj/sqlite/configure.log"; exit 1; }
emcc -Oz -DSQLITE_THREADSAFE=0 "${sqlite_omit[@]}" -c "$obj/sqlite/sqlite3.c" -o "$obj/sqlite/sqlite3.o"
emar rcs "$stage/lib/libsqlite3.a" "$obj/sqlite/sqlite3.o"
cp "$obj/sqlite/sqlite3.h" "$obj/sqlite/sqlite3ext.h" "$stage/include/"

for p in "${source_packages[@]}"; do echo "$p ${version[$p]}"; done >"$stage/versions"
echo "emcc $emcc_version" >>"$stage/versions"
# The prefix is moved into place whole: a build stopped half-way leaves no prefix behind, and
# one that another build finished meanwhile is kept.
if [ -f "$prefix/complete" ]; then
  rm -rf "$stage"
  echo "build-libs: another build made $prefix meanwhile"
else
  rm -rf "$prefix"
  mv "$stage" "$prefix"
  # The files written above name the staging folder; they now live under the prefix.
  grep -rl --null "$stage" "$prefix" 2>/dev/null | xargs -0 -r sed -i "s|$stage|$prefix|g"
  touch "$prefix/complete"
  echo "build-libs: built $prefix"
fi
echo "$prefix"
