#!/usr/bin/env bash
# Puts the page together around a built game: copies the shell (page, its script, service
# worker), draws the install icons from the game's own icon, writes the manifest and gives the
# service worker its file list and version.
#   tools/web/finish-dist.sh DIST [ASSET_DIR]
# DIST holds quorrin.js, quorrin.wasm and quorrin.data; ASSET_DIR is the asset store (with
# icon.png), by default $QUORRIN_ASSETS, else the one beside DIST, else build-web's or build's.
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"

if (($# < 1 || $# > 2)); then
    echo "usage: tools/web/finish-dist.sh DIST [ASSET_DIR]" >&2
    exit 2
fi
dist="$1"
if [[ ! -d "$dist" ]]; then
    echo "finish-dist: $dist is not a folder" >&2
    exit 1
fi

assets="${2:-${QUORRIN_ASSETS:-}}"
if [[ -z "$assets" ]]; then
    for candidate in "$dist/../assets" "$root/build-web/assets" "$root/build/assets"; do
        if [[ -f "$candidate/icon.png" ]]; then assets="$candidate"; break; fi
    done
fi
if [[ -z "$assets" || ! -f "$assets/icon.png" ]]; then
    echo "finish-dist: no icon.png in the asset store (${assets:-not found}); build the assets first or pass ASSET_DIR" >&2
    exit 1
fi

exec node "$root/tools/web/finish-dist.mjs" "$dist" "$root/src/web/shell" "$assets/icon.png"
