#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each over its seed corpus, then for a
# short bounded time. Seeds come from the test-only writers (build/fuzz/corpus/<target>/):
# QO_CORPUS_TOOL names an already built make_fuzz_corpus (the test command passes the one of
# its sanitizer build); without it the generator is built here too.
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
corpus_tool=${QO_CORPUS_TOOL:-}
with_tests=ON
[[ -n $corpus_tool && -x $corpus_tool ]] && with_tests=OFF
# The test libraries are configured either way (the demo game's target plays the game
# through the acceptance suite's rig); the seed generator is built only without a given one.
CC=clang CXX=clang++ cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DQO_SANITIZE=ON -DQO_FUZZ_BUILD=ON -DQO_BUILD_TESTS=ON -DQO_FUZZ_CORPUS=$with_tests \
    -DQO_BUILD_BENCH=OFF -DQO_SHARED_ENGINE=ON >/dev/null
cmake --build "$build" -j "$(nproc)" --target fuzz_all
[[ $with_tests == ON ]] && corpus_tool="$build/tests/make_fuzz_corpus"
# Seeds first, then the targets side by side, one per core: each run is single-threaded.
targets=()
for exe in "$build"/fuzz/fuzz_*; do
    name=$(basename "$exe")
    corpus="$build/corpus/${name#fuzz_}"
    mkdir -p "$corpus"
    if [[ -x "$corpus_tool" ]]; then
        "$corpus_tool" "${name#fuzz_}" "$corpus"
    fi
    targets+=("$name")
done
run_target() { # run_target NAME: runs one target over its seeds, then for the given time
    local name=$1 dictionary=()
    # a target's dictionary of tokens, when it has one
    [[ -f "fuzz/${name#fuzz_}.dict" ]] && dictionary=(-dict="fuzz/${name#fuzz_}.dict")
    # A size bomb is a finding: one allocation above 256 MB, or the whole run above 2 GB.
    "$build/fuzz/$name" -max_total_time="$seconds" -timeout=10 -malloc_limit_mb=256 -rss_limit_mb=2048 \
        -print_final_stats=0 "${dictionary[@]}" "$build/corpus/${name#fuzz_}" >"$build/$name.log" 2>&1 && return 0
    { tail -n 60 "$build/$name.log"; echo "fuzz: $name failed"; } >"$build/$name.failed"
    return 1
}
export -f run_target
export build seconds
rm -f "$build"/*.failed
echo "fuzz: ${#targets[@]} targets, ${seconds}s each, $(nproc) at a time"
printf '%s\n' "${targets[@]}" | xargs -P "$(nproc)" -I{} bash -c 'run_target "$@"' _ {} || true
if compgen -G "$build/*.failed" >/dev/null; then
    cat "$build"/*.failed
    exit 1
fi
echo "fuzz: every target ran clean"
