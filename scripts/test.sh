#!/usr/bin/env bash
# Installs what is missing, checks the sources' format, builds with warnings as errors and runs
# every test; then builds the tests that do not start the browser engine with clang,
# AddressSanitizer + UBSan and runs them again, fuzzes every reader of outside input for a few
# seconds, and runs the tests with worker threads once more under ThreadSanitizer.
set -euo pipefail
cd "$(dirname "$0")/.."

# Prints how long each stage took, so a slow CI run shows where its time went.
stage_start=$SECONDS
stage_done() {
  echo "== $1: $((SECONDS - stage_start)) s"
  stage_start=$SECONDS
}

./scripts/install-deps.sh
stage_done "packages"

jobs=$(nproc)
# Line tables are all a failing test's stack needs (file, line, function); full debug
# information would cost about a sixth more compile time (not for the thread checker, below).
cmake -S . -B build -G Ninja -DKAVREN_WERROR=ON -DKAVREN_FALLBACK_ADDRESS=127.0.0.3 \
  -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG"
cmake --build build --target format-check
cmake --build build -j"$jobs"
stage_done "build"
(cd build && ctest --output-on-failure -j"$jobs")
stage_done "tests"

# clang, so that the same build also gives the fuzz targets (libFuzzer): every library carries
# the fuzzer's coverage hooks, which the ordinary tests of this build ignore.
CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG=-g1 \
  -DKAVREN_SANITIZE=ON -DKAVREN_FUZZ=ON -DKAVREN_WERROR=ON -DKAVREN_BUILD_BROWSER=OFF
cmake --build build-fuzz -j"$jobs"
stage_done "sanitizer build"
(cd build-fuzz && ctest --output-on-failure -j"$jobs" -L nobrowser -LE fuzz)
stage_done "sanitizer tests"
# Each reader of outside input fuzzed for a few seconds from its seed corpus (fuzz/corpus/).
(cd build-fuzz && KAVREN_FUZZ_SECONDS="${KAVREN_FUZZ_SECONDS:-5}" ctest --output-on-failure -j"$jobs" -L fuzz)
stage_done "fuzzing"

# Full debug information here: the checker's suppressions name headers whose code is inlined.
cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DKAVREN_TSAN=ON -DKAVREN_WERROR=ON \
  -DKAVREN_BUILD_BROWSER=OFF
tsan_tests=$(cd build-tsan && ctest -N -L threads 2>/dev/null | sed -n 's/^ *Test *#[0-9]*: //p')
# shellcheck disable=SC2086
cmake --build build-tsan -j"$jobs" --target $tsan_tests
stage_done "thread-checker build"
(cd build-tsan && ctest --output-on-failure -j"$jobs" -L threads)
stage_done "thread-checker tests"
