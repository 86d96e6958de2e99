# Sourced by the library builds: Debian source packages through a private apt state kept in a
# work folder, so that the machine's own apt sources are never changed.
#
#   debian_sources_init WORKDIR     sets $apt_dir and $apt_opts; reads the lists when a day old
#   debian_sources_have_lists       true when package lists are there (fresh or old)
#   debian_source_version PKG       the version apt would fetch now
#   debian_source_versions NAME     fills the associative array version[] for $source_packages,
#                                   NAME prefixing its messages; fails when one has none
#   debian_source_fetch DIR PKG V   fetches and unpacks PKG V into DIR once
#   debian_source_fetch_all DIR NAME  the same for every one of $source_packages
#   debian_source_folder DIR PKG V  the unpacked folder of PKG V in DIR
#   newest_complete_prefix START    the newest folder named START* holding a "complete" stamp
#   build_recipe_hash CC FILE...    a short hash of the compiler's full version and the files
#                                   that decide what a build makes (the build script itself, with
#                                   its options): part of a prefix's name beside the versions
#   remove_dead_partials ROOT       removes ROOT/*.partial.<pid> folders of builds no longer running

debian_sources_init() {
  apt_dir=$1/apt
  mkdir -p "$apt_dir/lists/partial" "$apt_dir/sources.list.d" "$apt_dir/cache/archives/partial"
  cat >"$apt_dir/sources.list" <<'SOURCES'
deb-src http://deb.debian.org/debian bookworm main
deb-src http://deb.debian.org/debian bookworm-updates main
deb-src http://deb.debian.org/debian-security bookworm-security main
SOURCES
  apt_opts=(-o "Dir::Etc::SourceList=$apt_dir/sources.list"
            -o "Dir::Etc::SourceParts=$apt_dir/sources.list.d"
            -o "Dir::State::Lists=$apt_dir/lists"
            -o "Dir::Cache=$apt_dir/cache"
            -o "Debug::NoLocking=1")
  # As root, apt would try to hand the download to its own user, who cannot write here.
  [ "$(id -u)" -ne 0 ] || apt_opts+=(-o "APT::Sandbox::User=root")
  # The lists are read again when a day old; without a network the last ones still serve.
  local stamp=$apt_dir/lists.stamp
  if [ -z "$(find "$stamp" -mtime -1 2>/dev/null)" ]; then
    echo "reading the source package lists"
    # apt-get update reports a mirror it cannot reach as a warning: "W: ..." lines tell.
    apt-get "${apt_opts[@]}" -qq update >"$apt_dir/update.log" 2>&1 || true
    if grep -q '^[WE]:' "$apt_dir/update.log"; then
      cat "$apt_dir/update.log" >&2
    elif debian_sources_have_lists; then
      touch "$stamp"
    fi
  fi
}

debian_sources_have_lists() {
  [ -n "$(find "$apt_dir/lists" -maxdepth 1 -name '*Sources*' 2>/dev/null | head -1)" ]
}

debian_source_version() {
  apt-cache "${apt_opts[@]}" showsrc "$1" 2>/dev/null |
    awk -v p="$1" '/^Package: /{pkg=$2} /^Version: /{if (pkg==p) print $2}' | sort -V | tail -1
}

debian_source_versions() {
  local p v
  for p in "${source_packages[@]}"; do
    v=$(debian_source_version "$p")
    [ -n "$v" ] || { echo "$1: no source package $p" >&2; return 1; }
    version[$p]=$v
  done
}

debian_source_fetch_all() {
  local p
  for p in "${source_packages[@]}"; do
    debian_source_fetch "$1" "$p" "${version[$p]}" || { echo "$2: cannot fetch $p" >&2; return 1; }
  done
}

debian_source_fetch() {
  local dir=$1 pkg=$2 v=$3
  mkdir -p "$dir"
  [ -f "$dir/.fetched-$pkg-$v" ] && return 0
  echo "fetching $pkg $v"
  (cd "$dir" && apt-get "${apt_opts[@]}" -qq source "$pkg=$v" >/dev/null) || return 1
  touch "$dir/.fetched-$pkg-$v"
}

# <package>-<version without epoch and revision>
debian_source_folder() {
  local upstream=${3#*:}
  upstream=${upstream%-*}
  local d=$1/$2-$upstream
  [ -d "$d" ] || { echo "no unpacked source for $2 in $1" >&2; return 1; }
  echo "$d"
}

newest_complete_prefix() {
  ls -1dt "$1"* 2>/dev/null | while read -r d; do
    [ -f "$d/complete" ] && { echo "$d"; break; }
  done || true
}

build_recipe_hash() {
  local cc=$1
  shift
  { "$cc" --version 2>/dev/null | head -1; cat "$@"; } | sha256sum | cut -c1-12
}

# A build killed half-way leaves its staging folder behind; one whose process still exists
# (whoever owns it) may still be writing and is left alone.
remove_dead_partials() {
  local d pid
  for d in "$1"/*.partial.*; do
    [ -d "$d" ] || continue
    pid=${d##*.partial.}
    case $pid in '' | *[!0-9]*) continue ;; esac
    [ -d "/proc/$pid" ] && continue
    if [ ! -d /proc/self ] && kill -0 "$pid" 2>/dev/null; then continue; fi
    rm -rf "$d"
  done
}
