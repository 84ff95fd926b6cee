#!/usr/bin/env bash
# Fails, naming the file and the include, when a folder includes one that lies above it, and
# names every folder of code under qo/ and src/ that has no row here (and every row whose
# folder is gone). The rows are the folders lowest first, as the map in ARCHITECTURE.md lists
# them: a folder may include the folders of its own row and of the rows before it, never
# those of a row after it.
# Each row: its folders, then the include prefixes that name them (none for the engine,
# whose headers are all included as "Qo/...").
set -euo pipefail
cd "$(dirname "$0")/.."
rows=(
    # engine
    "qo/include/Qo/ qo/source/foundation/ qo/source/_linux/ qo/source/rendering/ qo/source/rendering/_linux/ qo/source/models/ qo/source/audio/ qo/source/audio/_linux/|"
    "src/ScriptVM/|ScriptVM/"
    # platform library
    "src/Process/PlatformLib/|PlatformLib/"
    # table logic
    "src/ZIvozo/Common/Core/|ZIvozo/Common/Core/"
    "src/ZIvozo/Common/FunctionCall/|ZIvozo/Common/FunctionCall/"
    "src/ZIvozo/Common/Logic/|ZIvozo/Common/Logic/"
    "src/ZIvozo/Common/LogicControl/|ZIvozo/Common/LogicControl/"
    # GUI library: the script binding below the run-time class records that use it
    "src/Squirrel/|Squirrel/"
    "src/GUI/ src/GUI/Components/ src/GUI/Font/ src/GUI/Layout/ src/GUI/RTISystem/|GUI/"
    # table runtime
    "src/Physics/|Physics/"
    "src/App/|App/"
    "src/Sound/|Sound/"
    "src/DotMatrix/|DotMatrix/"
    "src/PhysicsDescriptors/|PhysicsDescriptors/"
    "src/Table/|Table/"
    # game
    "src/ZIvozo/MOK/ src/ZIvozo/MOK/DotMatrix/ src/ZIvozo/MOK/Lights/ src/ZIvozo/MOK/OnlineConfig/ src/ZIvozo/MOK/OperatorMenu/ src/ZIvozo/MOK/Sound/ src/ZIvozo/MOK/TableServices/|ZIvozo/MOK/"
    "src/ZIvozo/MOK3/|ZIvozo/MOK3/"
    "src/KEL_GUI/ src/KEL_GUI/Components/ src/KEL_GUI/Events/ src/KEL_GUI/InfoPane/ src/KEL_GUI/Layers/ src/KEL_GUI/MainMenu/ src/KEL_GUI/MenuSets/ src/KEL_GUI/MsgBox/ src/KEL_GUI/Screens/ src/KEL_GUI/Screens/PSP2/ src/KEL_GUI/Skin/|KEL_GUI/"
    # telemetry and online: the schema, the game events, the online configuration and the
    # game's answers to the shell's telemetry and online seams (they use the profile, message
    # boxes and screens)
    "src/Events/ src/Network/ src/Process/OrskGameServer/ src/Process/VN/ src/Catalogue/|Events/ Network/ Process/OrskGameServer/ Process/VN/ Catalogue/"
    # the program
    "src/Main/|Main/"
)
# The engine never reaches into src/, not even by a relative path.
engine_extra="src/"
# Folders that never include some lower ones all the same: the dot-matrix device, the physics
# descriptors and the display objects draw nothing of the GUI library.
also=(
    "src/DotMatrix/|GUI/ Squirrel/"
    "src/PhysicsDescriptors/|GUI/ Squirrel/"
    "src/ZIvozo/MOK/DotMatrix/|GUI/ Squirrel/"
)
sources=(-name '*.h' -o -name '*.hpp' -o -name '*.cpp' -o -name '*.c' -o -name '*.inl')
failed=0
# The files of code, by folder (with its trailing slash).
declare -A code=()
while IFS= read -r file; do
    code[${file%/*}/]+="$file"$'\n'
done < <(find qo src -type f \( "${sources[@]}" \) | sort)

# check "FOLDERS" WHY PREFIXES...: fails every include of the folders' files that names one of
# the prefixes, relative paths that climb to it ("../") included, but not a deeper folder of the
# same name ("KEL_GUI/Events/" is not "Events/"); WHY words the failure.
check() {
    local folder file hit include prefix above alternation why=$2
    local -a files=() forbidden=("${@:3}")
    for folder in $1; do
        while IFS= read -r file; do
            [[ -n $file ]] && files+=("$file")
        done <<<"${code[$folder]:-}"
    done
    ((${#files[@]} == 0 || ${#forbidden[@]} == 0)) && return 0
    alternation=${forbidden[*]}
    alternation=${alternation// /|}
    while IFS= read -r hit; do
        [[ -z $hit ]] && continue
        file=${hit%%:*}
        include=${hit#*:}
        include="${include#*include}"
        include="${include#"${include%%[![:space:]]*}"}"
        above=""
        for prefix in "${forbidden[@]}"; do
            if [[ $include =~ [\"\<](\.\./)*$prefix ]]; then
                above=${prefix%/}
                break
            fi
        done
        echo "layer check: $file includes $include (${why/\%s/$above})"
        failed=1
    done < <(grep -HoE "^[[:space:]]*#[[:space:]]*include[[:space:]]*[\"<](\.\./)*(${alternation})[^\">]*[\">]" \
        "${files[@]}" || true)
}

declare -A ruled=()
for ((i = 0; i < ${#rows[@]}; i++)); do
    # the prefixes of every row above this one
    forbidden=()
    for ((j = i + 1; j < ${#rows[@]}; j++)); do
        forbidden+=(${rows[j]#*|})
    done
    [[ $i == 0 ]] && forbidden+=("$engine_extra")
    for folder in ${rows[i]%%|*}; do
        ruled[$folder]=1
        if [[ ! -d $folder ]]; then
            echo "layer check: $folder has a row but does not exist (remove its row)"
            failed=1
        fi
    done
    check "${rows[i]%%|*}" "not allowed below %s" "${forbidden[@]}"
done
for rule in "${also[@]}"; do
    check "${rule%%|*}" "this folder never includes %s" ${rule#*|}
done
# Every folder that holds code has a row.
for folder in "${!code[@]}"; do
    if [[ -z ${ruled[$folder]:-} ]]; then
        echo "layer check: $folder has no row: give it one in tools/check-layers.sh and in ARCHITECTURE.md"
        failed=1
    fi
done
if ((failed)); then
    echo "layer check failed (see ARCHITECTURE.md)"
    exit 1
fi
echo "layer check: passed"
