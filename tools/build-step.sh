# Sourced by the run and make commands: configures and builds targets of the Release tree.
# When the build has work to do, one line first says what is built where and how many steps
# it takes, then the build tool's progress shows on standard error (on a terminal as one
# status line); an up-to-date build says nothing. A failed build ends the command with
# status 1, its errors left in view.

# build_targets BUILD_FOLDER WHAT TARGET...
build_targets() {
    local build=$1 what=$2
    shift 2
    local root shown first=1 line status=1 pending=0 fresh=1
    root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
    shown=${build#"$PWD"/}
    if [[ ! -f "$build/build.ninja" && ! -f "$build/Makefile" ]]; then
        echo "configuring a Release build in $shown (first run only)…" >&2
        cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
    fi
    local target
    for target in "$@"; do
        [[ -e "$build/$target" || -e "$build/tests/$target" || -e "$build/tools/$target" ]] && fresh=0
    done
    # The build's own lines, less the bookkeeping it prints on every run (the check of the
    # source globs, the re-run of the configuration and its "--" lines, "no work to do").
    while IFS= read -r line; do
        case "$line" in
        "@@build-status "*)
            status=${line#@@build-status }
            continue
            ;;
        *"Re-checking globbed directories"* | *"Re-running CMake"* | "-- "* | "ninja: no work to do." | \
            "ninja: Entering directory"*)
            continue
            ;;
        esac
        if ((first)); then
            first=0
            local steps=""
            [[ "$line" =~ ^\[[0-9]+/([0-9]+)\] ]] && steps=" (${BASH_REMATCH[1]} steps)"
            if ((fresh)); then
                echo "building $what in $shown$steps: the first time only, some minutes…" >&2
            else
                echo "rebuilding $what in $shown$steps…" >&2
            fi
        fi
        if [[ -t 2 && "$line" == \[*/*\]* ]]; then
            printf '\r\033[K%s' "${line:0:$((${COLUMNS:-80} - 1))}" >&2
            pending=1
        else
            ((pending)) && printf '\n' >&2
            pending=0
            printf '%s\n' "$line" >&2
        fi
    done < <(
        cmake --build "$build" --target "$@" 2>&1
        echo "@@build-status $?"
    )
    ((pending)) && printf '\n' >&2
    if [[ "$status" != 0 ]]; then
        echo "building $what in $shown failed (the errors are above)" >&2
        exit 1
    fi
}
