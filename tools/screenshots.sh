#!/usr/bin/env bash
# Writes the pictures of docs/screenshots/: Gullwick Light at 1024x768, headless with the fixed
# frame time (the same frames on every run).
# Through the run command, from a key script that lets the first ball wait in the shooter lane
# and then launches it:
#   gullwick-launch.png     the launched ball at the top of the shooter lane
#   gullwick-lantern.png    the ball past the orbit's top, the lantern sweeping round
#   gullwick-play.png       the ball back in the field
# Through the acceptance suite's run of the program (GullwickFramesTest.cpp), the moments of the
# table's goldens, which put balls where a key script cannot:
#   gullwick-attract.png    the first frame the table shows
#   gullwick-plunger.png    the first ball waiting on the plunger in the shooter lane
#   gullwick-bumper.png     a ball kicked off a pop bumper
#   gullwick-multiball.png  two balls in play under the multiball camera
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
for pick in launch:00160 lantern:00200 play:00280; do
    cp "$work/frames/frame-${pick#*:}.png" "$root/docs/screenshots/gullwick-${pick%%:*}.png"
done

build=${QO_RUN_BUILD:-$root/build/release}
cd "$root"
source tools/build-step.sh
build_targets "$build" "the acceptance suite" acceptance_tests
mkdir -p "$work/shots"
(cd "$build/tests" && LIBGL_ALWAYS_SOFTWARE=1 SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy LP_NUM_THREADS=0 \
    QO_GULLWICK_SHOTS="$work/shots" ./acceptance_tests --gtest_filter='GullwickFrames.*' >"$work/shots.log" 2>&1) || {
    tail -n 20 "$work/shots.log" >&2
    exit 1
}
cp "$work/shots/"gullwick-*.png "$root/docs/screenshots/"
echo "docs/screenshots/: gullwick-attract.png, gullwick-plunger.png, gullwick-bumper.png," \
    "gullwick-multiball.png, gullwick-launch.png, gullwick-lantern.png, gullwick-play.png"
