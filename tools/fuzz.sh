#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each over its seed corpus, then for a
# short bounded time. Seeds come from the format writers (build/fuzz/corpus/<target>/):
# QO_CORPUS_TOOL names an already built make_fuzz_corpus (the test command passes the one of
# its sanitizer build); without it the generator is built here too. A target fails unless one
# of its seeds reaches the parser it is named for (fuzz/FuzzReached.h).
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
# Line tables are all the debug information a finding's stack needs.
CC=clang CXX=clang++ cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O2 -gline-tables-only -DNDEBUG" \
    "-DCMAKE_C_FLAGS_RELWITHDEBINFO=-O2 -gline-tables-only -DNDEBUG" \
    -DQO_SANITIZE=ON -DQO_FUZZ_BUILD=ON -DQO_BUILD_TESTS=ON -DQO_FUZZ_CORPUS=$with_tests \
    -DQO_BUILD_BENCH=OFF -DQO_SHARED_ENGINE=ON >/dev/null
cmake --build "$build" -j "$(nproc)" --target fuzz_all
[[ $with_tests == ON ]] && corpus_tool="$build/tests/make_fuzz_corpus"
# The seconds a target fuzzes for: FUZZ_SECONDS, or the multiple of it named here for a target
# whose inputs are slow. The demo game's target starts the whole game, then plays 30 frames of it
# per input; with six times the time it runs beside the others while they take their turns.
target_seconds() { # target_seconds NAME
    case $1 in
    fuzz_demo_game_state) echo $((seconds * 6)) ;;
    *) echo "$seconds" ;;
    esac
}
# Seeds first, one generator per core, then the targets side by side, one per core (each run is
# single-threaded), the longest first.
targets=()
for exe in "$build"/fuzz/fuzz_*; do
    name=$(basename "$exe")
    mkdir -p "$build/corpus/${name#fuzz_}"
    if (($(target_seconds "$name") > seconds)); then
        targets=("$name" "${targets[@]}")
    else
        targets+=("$name")
    fi
done
if [[ -x "$corpus_tool" ]]; then
    printf '%s\n' "${targets[@]#fuzz_}" |
        xargs -P "$(nproc)" -I{} "$corpus_tool" {} "$build/corpus/{}"
fi
run_target() { # run_target NAME: runs one target over its seeds, then for the given time
    local name=$1 dictionary=()
    local seconds=$seconds
    seconds=$(target_seconds "$name")
    # a target's dictionary of tokens, when it has one
    [[ -f "fuzz/${name#fuzz_}.dict" ]] && dictionary=(-dict="fuzz/${name#fuzz_}.dict")
    # A size bomb is a finding: one allocation above 256 MB, or the whole run above 2 GB.
    "$build/fuzz/$name" -max_total_time="$seconds" -timeout=10 -malloc_limit_mb=256 -rss_limit_mb=2048 \
        -print_final_stats=0 "${dictionary[@]}" "$build/corpus/${name#fuzz_}" >"$build/$name.log" 2>&1 && return 0
    { tail -n 60 "$build/$name.log"; echo "fuzz: $name failed"; } >"$build/$name.failed"
    return 1
}
export -f run_target target_seconds
export build seconds
rm -f "$build"/*.failed
echo "fuzz: ${#targets[@]} targets, ${seconds}s each (longer where tools/fuzz.sh names it), $(nproc) at a time"
printf '%s\n' "${targets[@]}" | xargs -P "$(nproc)" -I{} bash -c 'run_target "$@"' _ {} || true
# A seed of every target must get through its gate: the target's "reached" line comes before the
# fuzzer's INITED, which ends the seed run.
for name in "${targets[@]}"; do
    [[ -f $build/$name.failed ]] && continue
    sed '/INITED/q' "$build/$name.log" | grep -q 'fuzz: reached the parser' ||
        echo "fuzz: $name: no seed reached the parser it is named for (see fuzz/FuzzReached.h)" \
            >"$build/$name.failed"
done
if compgen -G "$build/*.failed" >/dev/null; then
    cat "$build"/*.failed
    exit 1
fi
echo "fuzz: every target ran clean"
