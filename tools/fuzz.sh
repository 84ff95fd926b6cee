#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each over its seed corpus, then for a
# short bounded time. Seeds come from the test-only writers (build/fuzz/corpus/<target>/).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
if ! ls fuzz/*.cpp >/dev/null 2>&1; then
    exit 0
fi
seconds=${FUZZ_SECONDS:-10}
build="$root/build/fuzz"
export CCACHE_BASEDIR="$root"
export CCACHE_NOHASHDIR=1
CC=clang CXX=clang++ cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DQO_SANITIZE=ON -DQO_FUZZ_BUILD=ON -DQO_BUILD_TESTS=ON -DQO_BUILD_BENCH=OFF >/dev/null
cmake --build "$build" -j "$(nproc)" --target fuzz_all
for exe in "$build"/fuzz/fuzz_*; do
    name=$(basename "$exe")
    corpus="$build/corpus/${name#fuzz_}"
    mkdir -p "$corpus"
    if [[ -x "$build/tests/make_fuzz_corpus" ]]; then
        "$build/tests/make_fuzz_corpus" "${name#fuzz_}" "$corpus"
    fi
    dictionary=()
    if [[ -f "fuzz/${name#fuzz_}.dict" ]]; then
        dictionary=(-dict="fuzz/${name#fuzz_}.dict")
    fi
    echo "fuzz: $name (${seconds}s)"
    "$exe" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=0 "${dictionary[@]}" "$corpus" >"$build/$name.log" 2>&1 ||
        { tail -n 60 "$build/$name.log"; echo "fuzz: $name failed"; exit 1; }
done
