#!/usr/bin/env bash
# Installs what is missing, checks the layers and the formatting, builds everything with the
# sanitizers on and runs every test: the suites that start threads under ThreadSanitizer, the
# fuzz targets briefly, then every suite under AddressSanitizer and UndefinedBehaviorSanitizer
# (whose summary ends the output). Each stage prints the time it took.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

stage_start=$(date +%s)
run_start=$stage_start
stage() { # stage NAME: ends the running stage and prints its time and the machine's load then
    local now
    now=$(date +%s)
    echo "stage: $1 took $((now - stage_start)) s (load $(cut -d' ' -f1-3 /proc/loadavg), $(nproc) cores)"
    stage_start=$now
}

bash tools/install-deps.sh
stage "packages"

bash tools/check-layers.sh
bash tools/check-format.sh
stage "layer and format checks"

# One compiler cache per machine, kept between runs; precompiled headers need these sloppiness
# settings to be cached.
export CCACHE_DIR="${CCACHE_DIR:-$HOME/.cache/ccache}"
export CCACHE_MAXSIZE="${CCACHE_MAXSIZE:-8G}"
export CCACHE_BASEDIR="$root"
export CCACHE_NOHASHDIR=1
export CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime
jobs=$(nproc)
build="$root/build/test"
tsan="$root/build/tsan"

# The sanitizer trees are optimised as the product is (-O1): undefined behaviour that
# unoptimised code hides shows, and the suites run faster. Their debug information is the line
# tables the reports' stacks need (-g1): full information doubles the cost of debug output for
# nothing a report shows. The test suites compile a batch of files at a time (unity builds).
optimised=(-DCMAKE_BUILD_TYPE=Debug "-DCMAKE_CXX_FLAGS_DEBUG=-O1 -g1" "-DCMAKE_C_FLAGS_DEBUG=-O1 -g1" -DQO_UNITY_TESTS=ON)
# The programs link one shared library of the engine: a copy of the sanitizer build of the
# engine in each of a hundred programs would not fit on the disk.
# Its suites run a process per GoogleTest suite: a process per test spent most of the stage
# starting processes.
cmake -S . -B "$build" -G Ninja "${optimised[@]}" -DQO_SANITIZE=ON -DQO_SHARED_ENGINE=ON -DQO_TESTS_BY_SUITE=ON >/dev/null
cmake --build "$build" -j "$jobs"
stage "build (AddressSanitizer, UndefinedBehaviorSanitizer)"

# ThreadSanitizer cannot share a build with AddressSanitizer: a second build of the suites that
# start threads (CTest label "threads"). Death tests fork, so they are skipped.
cmake -S . -B "$tsan" -G Ninja "${optimised[@]}" -DQO_BUILD_BENCH=OFF -DQO_BUILD_FUZZ=OFF \
    -DQO_SHARED_ENGINE=ON -DQO_THREAD_SUITES_ONLY=ON -DCMAKE_CXX_FLAGS=-fsanitize=thread \
    -DCMAKE_EXE_LINKER_FLAGS=-fsanitize=thread >/dev/null
cmake --build "$tsan" -j "$jobs" --target test_suites
stage "build (ThreadSanitizer)"
# The demo table's 300-frame smoke run takes a quarter of an hour under this sanitizer; its
# threads start as in the shorter named-table run, which stays in. The two fixed-time runs to the
# main menu take minutes; the windowed and the stop-signal runs take the same loader-thread road. The
# demo table's 400-frame pause run plays the same table as the smoke run.
tsan_skip='DeathTest|Game\.TheDemoTablesSmokeRunPlaysItsKeyScriptToTheLastFrame|Game\.AFixedTimeRunShowsTheSplashThenTheMainMenuTheSameEveryTime'
tsan_skip+='|Game\.EscapePausesTheDemoTableAndBackspaceResumesItsPlay'
# The menu road (splash, menus, a whole game, back) takes the same roads as those runs, and so do
# the menu runs (double presses, an unloadable table, random keys).
tsan_skip+='|MenuRoad\.|Game\.TheMenuSmokeRun|MenuRuns'
# The 3,000-frame memory runs of the menu and a table take the same roads again.
tsan_skip+='|ProgramMemory\.'
# The online road and its faults run the whole program too; the connection, downloads and
# store they drive run under this sanitizer in their own suites.
tsan_skip+='|OnlineRoad\.|OnlineFaults'
# A fresh tree has no record of how long each test takes, and CTest would start the longest
# ones last: these start first.
first_tests() { # first_tests TREE NAME...: seeds the tree's test costs unless it has its own
    local costs="$1/Testing/Temporary/CTestCostData.txt"
    shift
    [[ -f $costs ]] && return 0
    mkdir -p "$(dirname "$costs")"
    printf '%s 1 1000\n' "$@" >"$costs"
    echo --- >>"$costs"
}
first_tests "$tsan" Game.TheWindowedDriverRunsOnSdlsOffscreenVideo Game.TheNamedInstalledTableIsPlayedInPlaceOfTheFirstScreen \
    Game.AStopSignalEndsTheRunWithStatusZero
if ! TSAN_OPTIONS=halt_on_error=1 ctest --test-dir "$tsan" -L threads -E "$tsan_skip" -j "$jobs" \
    --output-on-failure >"$tsan/ctest.log" 2>&1; then
    grep -v -E '^ *[0-9]+/[0-9]+ Test +#[0-9]+: .* Passed' "$tsan/ctest.log" | tail -n 200
    echo "ThreadSanitizer run failed"
    exit 1
fi
echo "ThreadSanitizer: $(grep -E 'tests passed' "$tsan/ctest.log")"
stage "tests (ThreadSanitizer)"

QO_CORPUS_TOOL="$build/tests/make_fuzz_corpus" bash tools/fuzz.sh
stage "fuzz targets (build and run)"

# The smoke runs of the game play one frame at a time on one core each: they run beside the last
# test run, and their results are checked after it.
# The sanitizer options of the CTest runs (tests/CMakeLists.txt): dynamic TLS tracking off.
export ASAN_OPTIONS=halt_on_error=1:detect_leaks=1:intercept_tls_get_addr=0
export LSAN_OPTIONS="suppressions=$root/tools/lsan-suppressions.txt"

# Smoke run of the game: 700 headless frames of the sanitizer build, each written as a PNG, keys
# from tests/acceptance/data/menu_smoke_input.txt (which implies the fixed frame time): the splash,
# the main menu (said once on standard output), the demo's table page, the table, Escape to the
# pause screen, Home and "Continue" back to the collection. A fresh profile: the first start's
# tutorial is part of the road.
smoke_menu() {
    local smoke="$root/build/smoke" started=$SECONDS
    rm -rf "$smoke" "$smoke-home"
    if ! XDG_DATA_HOME="$smoke-home/data" XDG_CONFIG_HOME="$smoke-home/config" XDG_CACHE_HOME="$smoke-home/cache" \
        QO_RUN_BUILD="$build" bash tools/run.sh --headless --size 320x240 --frames 700 --png "$smoke" \
        --input tests/acceptance/data/menu_smoke_input.txt >"$build/smoke.log" 2>&1 ||
        [[ $(find "$smoke" -name 'frame-*.png' 2>/dev/null | wc -l) -ne 700 ]] ||
        ! grep -q "^main menu, frame" "$build/smoke.log"; then
        tail -n 40 "$build/smoke.log"
        echo "smoke run of the game failed"
        return 1
    fi
    echo "smoke run (headless, main menu to the table's pause and back, 700 frames) took $((SECONDS - started)) s"
}

# Smoke run of the demo table: 300 headless frames with the plunger pulled and let go by the
# key script.
smoke_demo() {
    local smoke_demo="$root/build/smoke-demo" started=$SECONDS
    rm -rf "$smoke_demo"
    if ! QO_RUN_BUILD="$build" bash tools/run.sh --table demo --headless --size 320x240 --frames 300 \
        --png "$smoke_demo" --input tests/acceptance/data/smoke_input.txt >"$build/smoke-demo.log" 2>&1 ||
        [[ $(find "$smoke_demo" -name 'frame-*.png' 2>/dev/null | wc -l) -ne 300 ]]; then
        tail -n 40 "$build/smoke-demo.log"
        echo "smoke run of the demo table failed"
        return 1
    fi
    echo "smoke run of the demo table (headless, 300 frames) took $((SECONDS - started)) s"
}

# The run command writes the demo table's package once; written here first, so that the two runs
# never write it at the same time.
QO_RUN_BUILD="$build" bash tools/run.sh --table demo --headless --size 64x48 --frames 1 >"$build/smoke-first.log" 2>&1 || {
    tail -n 40 "$build/smoke-first.log"
    echo "the game did not start"
    exit 1
}
smoke_menu >"$build/smoke-menu.result" 2>&1 &
menu_pid=$!
smoke_demo >"$build/smoke-demo.result" 2>&1 &
demo_pid=$!

status=0
first_tests "$build" Game.TheMenuSmokeRunGivesTheSameFramesEveryTimeOnABusyMachine \
    Game.TheMenuSmokeRunPausesTheTableAndHomeLeadsBackToTheCollection \
    Game.TheMenuSmokeRunPausesTheTableAndHomeLeadsBackToTheCollectionInAWindow \
    Game.AFixedTimeRunShowsTheSplashThenTheMainMenuTheSameEveryTime Game.TheDemoTablesSmokeRunPlaysItsKeyScriptToTheLastFrame
ctest --test-dir "$build" --output-on-failure -j "$jobs" >"$build/ctest.log" 2>&1 || status=$?
stage "tests (AddressSanitizer, UndefinedBehaviorSanitizer)"
smoke_status=0
wait "$menu_pid" || smoke_status=1
cat "$build/smoke-menu.result"
wait "$demo_pid" || smoke_status=1
cat "$build/smoke-demo.result"
stage "smoke runs, after the tests"
echo "stage: whole run took $(($(date +%s) - run_start)) s"
if ((status)); then
    grep -v -E '^ *[0-9]+/[0-9]+ Test +#[0-9]+: .* Passed' "$build/ctest.log" | tail -n 300
else
    tail -n 8 "$build/ctest.log"
fi
if ((smoke_status)); then
    echo "a smoke run of the game failed (above)"
    exit 1
fi
exit $status
