#!/usr/bin/env bash
# Writes the pictures of docs/screenshots/ through the run command: Gullwick Light at 1024x768,
# headless with the fixed frame time (the same frames on every run), from a key script that
# lets the first ball wait in the shooter lane and then launches it. Each picture is one frame
# of that run:
#   gullwick-plunger.png   the first ball waiting on the plunger in the shooter lane
#   gullwick-launch.png    the launched ball at the top of the shooter lane
#   gullwick-lantern.png   the ball past the orbit's top, the lantern sweeping round
#   gullwick-play.png      the ball back in the field
# QO_RUN_BUILD names the build folder as for tools/run.sh.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
printf '%s\n' "100 space down" "130 space up" >"$work/input.txt"
bash "$root/tools/run.sh" --headless --size 1024x768 --table gullwick --frames 400 --png "$work/frames" \
    --fixed-dt --input "$work/input.txt" >"$work/run.log" 2>&1 || {
    tail -n 20 "$work/run.log" >&2
    exit 1
}
mkdir -p "$root/docs/screenshots"
for pick in plunger:00060 launch:00160 lantern:00200 play:00280; do
    cp "$work/frames/frame-${pick#*:}.png" "$root/docs/screenshots/gullwick-${pick%%:*}.png"
done
echo "docs/screenshots/: gullwick-plunger.png, gullwick-launch.png, gullwick-lantern.png, gullwick-play.png"
