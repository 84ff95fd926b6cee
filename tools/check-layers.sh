#!/usr/bin/env bash
# Fails, naming the file and the include, when a lower layer includes a higher one.
# Layers, lowest first: the engine (qo/, src/ScriptVM/) <- the platform library
# (src/Process/) <- the table logic (src/ZIvozo/) <- the table runtime <- the game (the
# GUI library src/GUI/ and its script binding src/Squirrel/ among it).
# Each line: a folder, then the include prefixes its files may not use.
set -euo pipefail
cd "$(dirname "$0")/.."
rules=(
    "qo/|PlatformLib/ ZIvozo/ ScriptVM/ Process/ App/ Physics/ Table/ GUI/ Squirrel/ src/"
    "src/ScriptVM/|PlatformLib/ ZIvozo/ Process/ App/ Physics/ Table/ GUI/ Squirrel/"
    "src/Process/|ZIvozo/ App/ Physics/ Table/ GUI/ Squirrel/"
    "src/ZIvozo/Common/|Physics/ Table/ ZIvozo/MOK"
    "src/DotMatrix/|ZIvozo/MOK GUI/ Squirrel/"
    "src/PhysicsDescriptors/|ZIvozo/MOK GUI/ Squirrel/"
    "src/App/|ZIvozo/MOK KEL_GUI/"
    "src/GUI/|KEL_GUI/ Main/"
    "src/Table/|ZIvozo/MOK"
    "src/Physics/|ZIvozo/MOK"
    "src/ZIvozo/MOK/|Main/"
    "src/ZIvozo/MOK/DotMatrix/|Main/ GUI/ Squirrel/"
    "src/KEL_GUI/|Main/"
)
failed=0
for rule in "${rules[@]}"; do
    folder=${rule%%|*}
    [[ -d $folder ]] || continue
    for prefix in ${rule#*|}; do
        # an include whose path names the higher layer's folder, relative paths included
        while IFS= read -r hit; do
            [[ -z $hit ]] && continue
            echo "layer check: ${hit%%:*} includes ${hit#*:} (not allowed below ${prefix%/})"
            failed=1
        done < <(grep -rHoE "^[[:space:]]*#[[:space:]]*include[[:space:]]*[\"<]([^\">]*/)?${prefix}[^\">]*[\">]" \
            --include='*.h' --include='*.hpp' --include='*.cpp' --include='*.c' "$folder" |
            sed -E 's/:[[:space:]]*#[[:space:]]*include[[:space:]]*/:/' || true)
    done
done
if ((failed)); then
    echo "layer check failed: a lower layer includes a higher one (see ARCHITECTURE.md)"
    exit 1
fi
echo "layer check: passed"
