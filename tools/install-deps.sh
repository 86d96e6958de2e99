#!/usr/bin/env bash
# Installs the Debian packages the game needs to build, test, package and run, when any is missing:
# one apt-get update, then one apt-get install (through sudo when not root). Sourced by run.sh
# and test.sh; does nothing when everything is present.
#
# With QUORRIN_DEPS=web in the environment, or "web" as its first argument when run as a
# script, it installs what the browser build and its tests need instead: the compiler, the
# tools the library builds run on the host (apt-get source, tcl for SQLite), the asset
# generator's libraries (it runs on the host), the browser the tests drive, and the tools that
# make the page's smaller copy of the assets (optipng, zopfli, jpegtran, cwebp, oggenc,
# fonttools) and find the title's files (strace).
web_packages=(emscripten binaryen nodejs tcl cmake make g++ pkg-config dpkg-dev xz-utils
              libcairo2-dev libjpeg-dev libvorbis-dev libmp3lame-dev fonts-dejavu-core
              chromium chromium-driver python3 optipng zopfli libjpeg-turbo-progs webp vorbis-tools fonttools strace)
packages=(cmake g++ pkg-config libsdl2-dev libsdl2-image-dev libsdl2-ttf-dev libsdl2-mixer-dev libpng-dev libwebp-dev
          libsqlite3-dev zlib1g-dev libgtest-dev libbenchmark-dev default-jdk-headless fonts-dejavu-core
          libcairo2-dev libjpeg-dev libvorbis-dev libmp3lame-dev xvfb xdotool libxdamage-dev clang libclang-rt-14-dev
          desktop-file-utils appstream dpkg-dev
          libcpp-httplib-dev nlohmann-json3-dev libpqxx-dev postgresql)
if [ "${QUORRIN_DEPS:-}" = web ] || { [ "${BASH_SOURCE[0]}" = "$0" ] && [ "${1:-}" = web ]; }; then
  packages=("${web_packages[@]}")
fi
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  echo "Installing: ${missing[*]}"
  sudo=""; [ "$(id -u)" -eq 0 ] || sudo="sudo"
  $sudo env DEBIAN_FRONTEND=noninteractive apt-get update
  $sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y "${missing[@]}"
fi
