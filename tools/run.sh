#!/usr/bin/env bash
# Installs what is missing, builds the game when needed and starts it; every argument goes to
# the program (--headless, --frames N, --png DIR, --size WxH, --data DIR, --table NAME,
# --input FILE, --fixed-dt). Relative paths (--png, --data, --input, QO_RUN_BUILD) are taken
# from the folder the command is run from.
# QO_RUN_BUILD names the build folder (default build/release; a folder that is already
# configured is used as it is). A build that has work to do says so on one line and shows the
# build tool's progress on standard error. The GUI's packages (tools/make_gui_data) are
# rebuilt into the build folder when stale. Without --data, the demo table's package is
# written into <build>/demo-data when missing or older than its writer, and every shipped
# table of data/tables/ is built beside it by tools/make_table when its source is newer; the
# folder is passed with --data (its GUI and texts are the program's own packages beside it):
# the main menu lists them all, "--table demo" plays the demo, "--table gullwick" a shipped one.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
caller=$PWD
# A path as the caller typed it, made absolute before the command changes folder.
from_caller() {
    if [[ -z "$1" || "$1" == /* ]]; then
        printf '%s' "$1"
    else
        printf '%s' "$caller/$1"
    fi
}
build=$(from_caller "${QO_RUN_BUILD:-$root/build/release}")
export QO_RUN_BUILD="$build"

args=()
data=0
while (($#)); do
    case "$1" in
    --png | --data | --input)
        [[ "$1" == --data ]] && data=1
        if (($# > 1)); then
            args+=("$1" "$(from_caller "$2")")
            shift 2
            continue
        fi
        ;;
    esac
    args+=("$1")
    shift
done

cd "$root"
source tools/build-step.sh
bash tools/install-deps.sh >&2
build_targets "$build" "the game" pinball
# The GUI's packages beside the program, rebuilt when data/gui/ or their tool changed since.
stamp="$build/.gui-data-written"
if [[ ! -f "$stamp" || -n "$(find "$root/data/gui" "$root/data/game" "$root/data/catalogue" "$root/tools/make_gui_data.cpp" "$root/tools/table_builder/Art.cpp" "$root/tools/writers" "$root/tests/writers" "$root/tests/demo" -newer "$stamp" -print -quit)" ]]; then
    bash tools/make_gui_data "$build" >&2
    touch "$stamp"
fi

if ((!data)); then
    build_targets "$build" "the demo table's writer" make_demo_table
    folder="$build/demo-data"
    stamp="$folder/.written"
    if [[ ! -f "$stamp" || "$build/tests/make_demo_table" -nt "$stamp" ]]; then
        rm -rf "$folder"
        "$build/tests/make_demo_table" "$folder"
        touch "$stamp"
    fi
    # The shipped tables from their sources: quiet when their packages are up to date.
    build_targets "$build" "the table builder" make_table
    for source in "$root"/data/tables/*/; do
        [[ -f "$source/table.cfg" ]] || continue
        made=$("$build/tools/make_table" "${source%/}" "$folder")
        if [[ "$made" == *": built" ]]; then
            echo "$made" >&2
        fi
    done
    args+=(--data "$folder")
fi
exec "$build/pinball" "${args[@]}"
