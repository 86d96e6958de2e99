#!/usr/bin/env bash
# Installs what is missing, builds and runs every test (the leaderboard server's against SQLite
# and a PostgreSQL of its own): a normal build (build/), then one with AddressSanitizer and
# UndefinedBehaviorSanitizer (build-asan/), then a short fuzzing run of the command line and
# script parsers and the leaderboard API (build-fuzz/), then the browser build (build-web/) and
# its tests in headless Chromium. Fails if any of them fails.
set -euo pipefail
cd "$(dirname "$0")"

source tools/install-deps.sh

# The leaderboard server's tests run on SQLite and on PostgreSQL: a private PostgreSQL (a
# temporary folder, a Unix socket, not as root) lives as long as this script, stopped at its end
# whatever the outcome.
if [[ -z ${QUORRIN_TEST_POSTGRES:-} ]]; then
    exec tests/server/with-postgres.sh "$0" "$@"
fi

jobs=$(nproc)
status=0

# Every suite also passes as one process in shuffled order (a new seed each run, printed in the
# log): no test may lean on what an earlier one left behind. Extra environment as arguments.
one_process() {
  local dir=$1 failed=0 exe log
  shift
  for exe in "$dir"/test_*; do
    [[ -f $exe && -x $exe ]] || continue
    log="$exe.one-process.log"
    if env SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy QUORRIN_ASSETS="$PWD/$dir/assets" "$@" \
         "$exe" --gtest_shuffle --gtest_brief=1 >"$log" 2>&1; then
      echo "one process, shuffled: $(basename "$exe") passed"
    else
      echo "one process, shuffled: $(basename "$exe") FAILED (see $log)"
      grep -E "seed of|FAILED|Failure" "$log" | head -20
      failed=1
    fi
  done
  return $failed
}

echo "== build/ (RelWithDebInfo)"
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j"$jobs"
(cd build && ctest --output-on-failure -j"$jobs") || status=1
one_process build || status=1

echo "== build-asan/ (AddressSanitizer, UndefinedBehaviorSanitizer)"
cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=Debug -DQUORRIN_SANITIZE=ON -DQUORRIN_BUILD_BENCHMARKS=OFF
cmake --build build-asan -j"$jobs"
(cd build-asan && ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
   ctest --output-on-failure -j"$jobs") || status=1
one_process build-asan ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 || status=1

echo "== fuzzing the command line, the script language and the leaderboard API (libFuzzer)"
./fuzz/run.sh "${FUZZ_SECONDS:-30}" || status=1

echo "== build-web/ (the browser build, tested in headless Chromium)"
web_start=$SECONDS
if (QUORRIN_DEPS=web source tools/install-deps.sh && tools/web/build.sh); then
    tools/web/check-pack.sh || status=1
    node --experimental-websocket --disable-warning=ExperimentalWarning tests/web/run.mjs --dist build-web/dist || status=1
    node --experimental-websocket --disable-warning=ExperimentalWarning tests/web/leaderboard.mjs --dist build-web/dist \
      --server build/quorrin-server --game build/quorrin || status=1
else
    echo "test.sh: the browser build failed"
    status=1
fi
echo "== the browser part took $((SECONDS - web_start)) s"

if ((status)); then echo "test.sh: FAILED"; else echo "test.sh: all tests passed"; fi
exit $status
