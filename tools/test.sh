#!/usr/bin/env bash
# Installs what is missing, builds everything with the sanitizers on and runs every test:
# the suites under ThreadSanitizer, the fuzz targets briefly, then the suites under
# AddressSanitizer and UndefinedBehaviorSanitizer (whose summary ends the output).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
bash tools/install-deps.sh

export CCACHE_BASEDIR="$root"
export CCACHE_NOHASHDIR=1
jobs=$(nproc)
build="$root/build/test"
tsan="$root/build/tsan"

cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DQO_SANITIZE=ON >/dev/null
cmake --build "$build" -j "$jobs"

# ThreadSanitizer cannot share a build with AddressSanitizer; death tests fork, so skip them.
cmake -S . -B "$tsan" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DQO_BUILD_BENCH=OFF -DQO_BUILD_FUZZ=OFF \
    -DCMAKE_CXX_FLAGS=-fsanitize=thread -DCMAKE_EXE_LINKER_FLAGS=-fsanitize=thread >/dev/null
cmake --build "$tsan" -j "$jobs"
if ! TSAN_OPTIONS=halt_on_error=1 ctest --test-dir "$tsan" -E 'DeathTest' -j "$jobs" --output-on-failure >"$tsan/ctest.log" 2>&1; then
    grep -v -E '^ *[0-9]+/[0-9]+ Test +#[0-9]+: .* Passed' "$tsan/ctest.log" | tail -n 200
    echo "ThreadSanitizer run failed"
    exit 1
fi
echo "ThreadSanitizer: $(grep -E 'tests passed' "$tsan/ctest.log")"

bash tools/fuzz.sh
ctest --test-dir "$build" --output-on-failure -j "$jobs"
