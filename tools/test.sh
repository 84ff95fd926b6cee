#!/usr/bin/env bash
# Installs what is missing, builds everything with the sanitizers on and runs every test.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
bash tools/install-deps.sh

export CCACHE_BASEDIR="$root"
export CCACHE_NOHASHDIR=1
jobs=$(nproc)
build="$root/build/test"

cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DQO_SANITIZE=ON >/dev/null
cmake --build "$build" -j "$jobs"
bash tools/fuzz.sh
ctest --test-dir "$build" --output-on-failure -j "$jobs"
