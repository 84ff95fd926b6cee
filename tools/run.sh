#!/usr/bin/env bash
# Installs what is missing, builds the game when needed and starts it; every argument goes to
# the program (--headless, --frames N, --png DIR, --size WxH, --data DIR, --table NAME,
# --input FILE, --fixed-dt).
# QO_RUN_BUILD names the build folder (default build/release; a folder that is already
# configured is used as it is). The GUI's packages (tools/make_gui_data) are rebuilt into the
# build folder when stale. Without --data, the demo table's package is written into
# <build>/demo-data when missing or older than its writer, and passed with --data (its GUI and
# texts are the program's own packages beside it): the main menu lists it, "--table demo" plays it.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
build="${QO_RUN_BUILD:-$root/build/release}"

bash tools/install-deps.sh >&2
if [[ ! -f "$build/build.ninja" ]]; then
    cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
fi
if ! output=$(cmake --build "$build" --target pinball 2>&1); then
    echo "$output" >&2
    exit 1
fi
# The GUI's packages beside the program, rebuilt when data/gui/ or their tool changed since.
stamp="$build/.gui-data-written"
if [[ ! -f "$stamp" || -n "$(find "$root/data/gui" "$root/tools/make_gui_data.cpp" "$root/tools/writers" "$root/tests/writers" "$root/tests/demo" -newer "$stamp" -print -quit)" ]]; then
    bash tools/make_gui_data "$build" >&2
    touch "$stamp"
fi

args=("$@")
data=0
for arg in "${args[@]}"; do
    [[ "$arg" == --data ]] && data=1
done
if ((!data)); then
    if ! output=$(cmake --build "$build" --target make_demo_table 2>&1); then
        echo "$output" >&2
        exit 1
    fi
    folder="$build/demo-data"
    stamp="$folder/.written"
    if [[ ! -f "$stamp" || "$build/tests/make_demo_table" -nt "$stamp" ]]; then
        rm -rf "$folder"
        "$build/tests/make_demo_table" "$folder"
        touch "$stamp"
    fi
    args+=(--data "$folder")
fi
exec "$build/pinball" "${args[@]}"
