#!/usr/bin/env bash
# Installs what is missing, builds and runs every test: a normal build (build/), then one with
# AddressSanitizer and UndefinedBehaviorSanitizer (build-asan/), then a short fuzzing run of
# the command line and script parsers (build-fuzz/), then the browser build (build-web/) and its
# tests in headless Chromium. Fails if any of them fails.
set -euo pipefail
cd "$(dirname "$0")"

source tools/install-deps.sh

jobs=$(nproc)
status=0

echo "== build/ (RelWithDebInfo)"
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j"$jobs"
(cd build && ctest --output-on-failure -j"$jobs") || status=1

echo "== build-asan/ (AddressSanitizer, UndefinedBehaviorSanitizer)"
cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=Debug -DQUORRIN_SANITIZE=ON -DQUORRIN_BUILD_BENCHMARKS=OFF
cmake --build build-asan -j"$jobs"
(cd build-asan && ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
   ctest --output-on-failure -j"$jobs") || status=1

echo "== fuzzing the command line and the script language (libFuzzer)"
./fuzz/run.sh "${FUZZ_SECONDS:-30}" || status=1

echo "== build-web/ (the browser build, tested in headless Chromium)"
web_start=$SECONDS
if (QUORRIN_DEPS=web source tools/install-deps.sh && tools/web/build.sh); then
    node --experimental-websocket --disable-warning=ExperimentalWarning tests/web/run.mjs --dist build-web/dist || status=1
else
    echo "test.sh: the browser build failed"
    status=1
fi
echo "== the browser part took $((SECONDS - web_start)) s"

if ((status)); then echo "test.sh: FAILED"; else echo "test.sh: all tests passed"; fi
exit $status
