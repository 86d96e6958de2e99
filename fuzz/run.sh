#!/usr/bin/env bash
# Builds the libFuzzer targets with clang into build-fuzz/ and runs each for a bounded time,
# starting from the seed corpus in fuzz/corpus/<target>/ (left as it is: new inputs go to a
# scratch folder). Exits non-zero when a target crashes or a sanitizer reports.
#
#   fuzz/run.sh [SECONDS]      seconds per target, default 60 (or $FUZZ_SECONDS)
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
top="$(dirname "$here")"
seconds="${1:-${FUZZ_SECONDS:-60}}"
build="$top/build-fuzz"
jobs=$(nproc)

CC=clang CXX=clang++ cmake -S "$here" -B "$build" -DCMAKE_BUILD_TYPE=None >/dev/null
cmake --build "$build" -j"$jobs" --target fuzz_options fuzz_script fuzz_picture fuzz_replay fuzz_replay_link fuzz_api

status=0
for name in options script picture replay replay_link api; do
  scratch="$(mktemp -d)"
  artifacts="$build/artifacts-$name"
  mkdir -p "$artifacts"
  echo "== fuzz_$name for ${seconds}s"
  mkdir -p "$scratch.tmp"
  # The suppressed leak is seen through SDL's frames, which only the slow unwinder walks.
  unwind=""
  [ "$name" = picture ] && unwind=":fast_unwind_on_malloc=0"
  if ! TMPDIR="$scratch.tmp" LSAN_OPTIONS="suppressions=$here/lsan.supp" ASAN_OPTIONS="detect_leaks=1$unwind" UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
       SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy \
       "$build/fuzz_$name" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
       -artifact_prefix="$artifacts/" "$scratch" "$here/corpus/$name" 2>"$build/fuzz_$name.log"; then
    echo "fuzz_$name: FAILED (log: $build/fuzz_$name.log, input in $artifacts/)"
    tail -40 "$build/fuzz_$name.log"
    status=1
  fi
  grep -E "^stat::number_of_executed_units" "$build/fuzz_$name.log" | sed "s/^/fuzz_$name: /" || true
  rm -rf "$scratch" "$scratch.tmp"
done
if ((status)); then echo "fuzz/run.sh: FAILED"; else echo "fuzz/run.sh: no crash"; fi
exit $status
