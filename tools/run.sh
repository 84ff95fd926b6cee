#!/usr/bin/env bash
# Installs what is missing, builds the game when needed and starts it; every argument goes to
# the program (--headless, --frames N, --png DIR, --size WxH, --data DIR). QO_RUN_BUILD names
# the build folder (default build/release; a folder that is already configured is used as it
# is).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
build="${QO_RUN_BUILD:-$root/build/release}"

bash tools/install-deps.sh >&2
if [[ ! -f "$build/build.ninja" ]]; then
    cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
fi
cmake --build "$build" --target pinball >/dev/null
exec "$build/pinball" "$@"
