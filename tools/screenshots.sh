#!/usr/bin/env bash
# Writes the pictures of docs/screenshots/ through the run command: Gullwick Light at 1024x768,
# headless with the fixed frame time (the same frames on every run), from a key script that
# lets the first ball wait in the shooter lane and then launches it. Each picture is one frame
# of that run:
#   gullwick-start.png     the table as the game starts, the ball not yet served
#   gullwick-plunger.png   the ball waiting on the plunger in the shooter lane
#   gullwick-launch.png    the launched ball on its way round the orbit
#   gullwick-play.png      the ball in play among the playfield's elements
# QO_RUN_BUILD names the build folder as for tools/run.sh.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
printf '%s\n' "100 space down" "130 space up" >"$work/input.txt"
bash "$root/tools/run.sh" --headless --size 1024x768 --table gullwick --frames 400 --png "$work/frames" \
    --input "$work/input.txt" >"$work/run.log" 2>&1 || {
    tail -n 20 "$work/run.log" >&2
    exit 1
}
mkdir -p "$root/docs/screenshots"
for pick in start:00002 plunger:00090 launch:00150 play:00400; do
    cp "$work/frames/frame-${pick#*:}.png" "$root/docs/screenshots/gullwick-${pick%%:*}.png"
done
echo "docs/screenshots/: gullwick-start.png, gullwick-plunger.png, gullwick-launch.png, gullwick-play.png"
