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
# Through the run command on two key scripts from a fresh start (the same frames on every run), the
# menus at 1024x768:
#   menu-collection.png     the collection with its button row
#   menu-options.png        the options menu
#   menu-visual.png         the visual settings
#   menu-audio.png          the audio settings with their sliders
#   menu-message-box.png    the message box a button that needs the internet answers with offline
#   menu-table-page.png     Gullwick Light's page: its picture, its high scores and Play
#   menu-tutorial.png       the first start's offer of the tutorial
#   menu-loading.png        the loading screen
#   menu-pause.png          the pause screen over the table
#   menu-controls.png       the controls screen, reached from the options menu
#   menu-statistics.png     the running table's statistics, reached from the pause screen
#   menu-result.png         a game's result, counted up
# and the last three again at 320x240 (menu-controls-320x240.png, ...), the smallest display the
# menus are made for.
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

# The menus: a fresh profile each run (its own home), so the tutorial and the focus start as a
# player's first start has them.
menus() { # NAME KEYS FRAMES PICKS... (MENUS_SIZE: the display, 1024x768 unless set)
    local name=$1 keys=$2 frames=$3 size=${MENUS_SIZE:-1024x768} suffix=
    shift 3
    [[ "$size" == 1024x768 ]] || suffix="-$size"
    mkdir -p "$work/$name-home"
    printf '%s\n' $keys | sed 's/:/ /g' >"$work/$name.txt"
    HOME="$work/$name-home" XDG_CONFIG_HOME="$work/$name-home" XDG_DATA_HOME="$work/$name-home" \
        XDG_CACHE_HOME="$work/$name-home" ${MENUS_NETWORK:-} bash "$root/tools/run.sh" --headless --size "$size" \
        --frames "$frames" --png "$work/$name" --fixed-dt --input "$work/$name.txt" >"$work/$name.log" 2>&1 || {
        tail -n 20 "$work/$name.log" >&2
        exit 1
    }
    local pick
    for pick in "$@"; do
        cp "$work/$name/frame-${pick#*:}.png" "$root/docs/screenshots/menu-${pick%%:*}$suffix.png"
    done
    rm -rf "${work:?}/$name" "${work:?}/$name-home"
}
# Down from the first table reaches the button row's Options (the empty cells take no focus); in the
# options menu the first Down shows the focus on Visual, four more come round to Audio.
menus settings "300:down:down 303:down:up 380:enter:down 383:enter:up 430:down:down 433:down:up 450:enter:down \
453:enter:up 500:backspace:down 503:backspace:up 670:down:down 673:down:up 690:down:down 693:down:up \
710:down:down 713:down:up 730:down:down 733:down:up 750:enter:down 753:enter:up" 800 \
    collection:00299 options:00425 visual:00495 audio:00799
# Right of Options, Enter on Trophies, offline, opens the message box: that run sees no network (a network
# namespace of its own with only an unconfigured loopback), as a machine without one would.
unshare -n true 2>/dev/null || {
    echo "screenshots: the offline message box needs 'unshare -n' (root or user namespaces)" >&2
    exit 1
}
MENUS_NETWORK="unshare -n" menus offline "300:down:down 303:down:up 320:right:down 323:right:up \
360:enter:down 363:enter:up" 420 message-box:00419
# Enter on the first table opens its page, Enter on Play the tutorial, Back skips it to loading;
# Escape pauses the table.
menus table "310:enter:down 314:enter:up 390:enter:down 394:enter:up 470:backspace:down \
474:backspace:up 505:enter:down 509:enter:up 520:enter:down 524:enter:up 560:escape:down \
564:escape:up" 600 table-page:00380 tutorial:00460 loading:00493 pause:00598
# The controls screen: the options menu as above, Down three times from Audio to Controls, Enter.
# The statistics: paused as above, Down three times from Resume to Statistics, Enter. The result: the
# table as above, the space key pressed every 2.5 s and no flipper touched, so that each ball, given back
# by the ball save and launched again by itself, drains; the game ends near frame 1850 and its result is
# counted up by frame 2199 (a key after the game's end would leave the result screen).
controls="300:down:down 303:down:up 380:enter:down 383:enter:up 430:down:down 433:down:up 450:down:down \
453:down:up 470:down:down 473:down:up 490:enter:down 493:enter:up"
statistics="310:enter:down 314:enter:up 390:enter:down 394:enter:up 470:backspace:down \
474:backspace:up 505:enter:down 509:enter:up 520:enter:down 524:enter:up 560:escape:down \
564:escape:up 600:down:down 603:down:up 620:down:down 623:down:up 640:down:down 643:down:up \
660:enter:down 663:enter:up"
result="310:enter:down 314:enter:up 390:enter:down 394:enter:up 470:backspace:down \
474:backspace:up 505:enter:down 509:enter:up 520:enter:down 524:enter:up"
for launch in $(seq 600 150 1800); do
    result="$result $launch:space:down $((launch + 30)):space:up"
done
for size in 1024x768 320x240; do
    MENUS_SIZE=$size menus controls "$controls" 560 controls:00559
    MENUS_SIZE=$size menus statistics "$statistics" 740 statistics:00739
    MENUS_SIZE=$size menus result "$result" 2200 result:02199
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
    "gullwick-multiball.png, gullwick-launch.png, gullwick-lantern.png, gullwick-play.png," \
    "menu-collection.png, menu-options.png, menu-visual.png, menu-audio.png, menu-message-box.png," \
    "menu-table-page.png, menu-tutorial.png, menu-loading.png, menu-pause.png, menu-controls.png," \
    "menu-statistics.png, menu-result.png and their -320x240 pictures"
