/*
 * Turns the raw gamepad and touch state into what the table reads: flippers, nudge, launch, view,
 * slow motion and screen layout. Each process call reads the pads, takes the player's settings
 * and, for each player in use, copies the input, filters the acceleration, detects stick flicks
 * and then works out the outputs. Touches come last and add to or override what buttons and sticks
 * gave. Outputs are mostly set only when something is active, so they must be cleared before each
 * pass. The swipe nudge keeps its state between passes, partly in variables shared by the whole
 * process.
 */
#include "App/Controller.h"

#include <atomic>

#include "App/Application.h"
#include "App/UserProfile.h"
#include "App/UserProfileSettingsSections.h"

#include <cmath>
#include <string.h>

Controller controller;

namespace {

// Stands in until a real table is set, so setTouch can ask table->launchPending() without a null
// check.
ControllerTable inertTable;

// The swipe nudge's process-wide state.
uint8_t swipeFirstTouchSeen = 0;
uint8_t swipeReleasedPending = 0;
// Written by handleTouch for the touch it has just handled and read by setTouch straight after, so
// the two must stay paired.
uint8_t swipeUpTouch = 0;
int swipeTouchId = -1;

const float kFlick = 0.8f;
const float kLowPass = 0.3f;

// The bit number must be 0 to 31; the callers that start from a button code first drop the -1 of
// codeBit.
bool bit(uint32_t mask, int b) {
    return (mask >> b) & 1u;
}

bool oneOf(int value, std::initializer_list<int> valid) {
    for (int v : valid)
        if (v == value)
            return true;
    return false;
}

// A button code's bit, or -1 for "never" (code 15).
int codeBit(int code) {
    // Codes 0 to 3 are their own bits, 4 and 5 lead to the trigger bits, 6 and 7 to the flipper
    // bits. Code 4 thus gives bit 15, while code 15 lies outside the table and gives -1.
    static const int bits[8] = {0, 1, 2, 3, 15, 16, 13, 14};
    return code >= 0 && code < 8 ? bits[code] : -1;
}

// Code 15 is accepted so that a player's choice of "never" is not replaced by the default.
bool validCode(int code) {
    return (code >= 0 && code < 8) || code == 15;
}

// Reports only the crossing of the threshold: from 0.5 to 0.9 gives 1, and staying at 0.95 in the
// next pass gives 0. The stick has to come back below 0.8 before it can flick that way again.
int flick(float value, float previous) {
    if (value > kFlick && previous < kFlick)
        return 1;
    if (value < -kFlick && previous > -kFlick)
        return -1;
    return 0;
}

} // namespace

ControllerTable* Controller::table = &inertTable;

// Needed before every setNodeOutput, which leaves alone what is not active; an old nudge would
// otherwise go on. The raw input is not touched here.
void Controller::Node::clearOutput() {
    leftFlipper = rightFlipper = launch = viewHeld = viewPressed = activity = slowMotion = 0;
    leftStrength = rightStrength = nudgeX = nudgeY = launchStrength = 0;
    layoutX = layoutY = 0;
    launchKind = 0;
}

Controller::Controller()
    : firstNode(&nodes[0]), nodes(), firstIndex(0), secondIndex(-1), activeIndex(-1), swipeStartX(0),
      swipeStartY(0), swipeCurrentX(0), swipeCurrentY(0), touchDisabled(0), tapToLaunch(0), inputBlock(0),
      pauseTouchId(kNoPauseTouch),
      nudgeParameters{0.3f, 0.5f, 6.0f, 0.45f, 0.5f, 5.0f}, viewArea{-1.0f, 0, 0, 0}, pauseArea{0, 0, 0, 0} {
    // No game controller until a pad says otherwise.
    for (Node& node : nodes)
        node.controlMethod = 2;
}

bool Controller::tablet() {
    // The driver's window counts as a tablet.
    return applePlatform == 0;
}

// Read anew in each pass, so a changed profile works at once. A value that is not allowed is
// replaced in the returned copy only; the profile keeps it.
Controller::Settings Controller::settings() {
    typedef UserProfileControlSection C;
    Settings s;
    // Every flipper mode has a row (the last one takes all others).
    s.flipperMode = userProfile.control_arms();
    s.nudgeMode = userProfile.control_nudge();
    // These are the modes the nudge switch in setNodeOutput knows, plus 15, which has no case
    // there and so gives no button, stick or motion nudge. A new mode has to be added in both
    // places, or it falls back to the default here.
    if (!oneOf(s.nudgeMode, {8, 9, 11, 12, 13, 14, 15, 16, 17, 18, 19}))
        s.nudgeMode = C::kDefaultNudge;
    s.analogLaunch = userProfile.control_analogLaunch();
    if (!oneOf(s.analogLaunch, {4, 5, 11, 12}))
        s.analogLaunch = C::kDefaultAnalogLaunch;
    s.digitalLaunch = userProfile.control_digitalLaunch();
    if (!validCode(s.digitalLaunch))
        s.digitalLaunch = C::kDefaultDigitalLaunch;
    s.view = userProfile.control_viewMode();
    if (!validCode(s.view))
        s.view = C::kDefaultViewMode;
    s.slowMotion = userProfile.control_slowMotion();
    if (!validCode(s.slowMotion))
        s.slowMotion = C::kDefaultSlowMotion;
    s.screenLayout = userProfile.control_screenLayout();
    if (!oneOf(s.screenLayout, {11, 12, 13, 15}))
        s.screenLayout = C::kDefaultScreenLayout;
    s.sensitivity = userProfile.control_nudgeSensitivity();
    return s;
}

// An id names one area at most: adding it again replaces its bounds. removeTouchBlankArea counts
// on this and stops at the first match.
void Controller::addTouchBlankArea(int id, float xMin, float xMax, float yMin, float yMax) {
    for (sTouchBlankArea& area : blankAreas) {
        if (area.id == id) {
            area = sTouchBlankArea{id, xMin, xMax, yMin, yMax};
            return;
        }
    }
    blankAreas.add(sTouchBlankArea{id, xMin, xMax, yMin, yMax});
}

void Controller::removeTouchBlankArea(int id) {
    for (int i = 0; i < blankAreas.getCount(); ++i) {
        if (blankAreas[i].id == id) {
            blankAreas.removeAt(i);
            return;
        }
    }
}

// The touch is then passed over by setTouch. Each id is held once, so a single releaseTouch frees
// it however often it was locked. Nothing in process drops an id when the finger lifts.
void Controller::lockTouch(int id) {
    for (int ignored : ignoredTouches)
        if (ignored == id)
            return;
    ignoredTouches.add(id);
}

void Controller::releaseTouch(int id) {
    for (int i = 0; i < ignoredTouches.getCount(); ++i) {
        if (ignoredTouches[i] == id) {
            ignoredTouches.removeAt(i);
            return;
        }
    }
}

// Runs once for each sub-step of the frame. The flicks of all nodes are cleared first, so that a
// node not read in this pass does not repeat an old one.
void Controller::process(float dt) {
    Qo::Gamepad::processAll(dt, iOSOrientation);
    for (Node& node : nodes)
        memset(node.flicks, 0, sizeof node.flicks);
    // With no first player the second one is not read either, whatever secondIndex says.
    if (firstIndex < 0) {
        activeIndex = -1;
        resetInput(*firstNode, Qo::gamepads[0]);
        firstNode->clearOutput();
        return;
    }
    const Settings s = settings();
    activeIndex = firstIndex;
    firstNode->clearOutput();
    getNode(*firstNode, firstIndex, s);
    if (secondIndex >= 0) {
        nodes[1].clearOutput();
        getNode(nodes[1], secondIndex, s);
    }
}

void Controller::getNode(Node& node, int index, const Settings& s) {
    // Only the device itself is a gamepad here.
    const Qo::Gamepad& pad = Qo::gamepads[index < 1 ? index : 0];
    // While blocked, touches are not looked at and the outputs stay clear, but resetInput still
    // feeds the acceleration filter.
    if (inputBlock) {
        resetInput(node, pad);
        node.clearOutput();
    } else {
        setInput(node, pad);
        finaliseInput(node, pad);
        setNodeOutput(node, pad, s);
    }
    // A table being built on the loader thread reads the orientation (its cameras' aspect).
    std::atomic_ref<int>(node.orientation).store(pad.stableOrientation, std::memory_order_relaxed);
    node.controlMethod = pad.padSource && pad.padSource->isGameController() ? 0 : 2;
}

// The relaxed load pairs with the store in getNode: another thread gets a whole value, but no
// ordering with the node's other fields.
int Controller::firstOrientation() const {
    return firstNode ? std::atomic_ref<int>(firstNode->orientation).load(std::memory_order_relaxed) : 0;
}

void Controller::setInput(Node& node, const Qo::Gamepad& pad) {
    typedef Qo::Gamepad G;
    node.connected = pad.connected;
    node.held = pad.buttons;
    // Comparing with the previous buttons gives the edges: buttons 0110 after 0011 yield pressed
    // 0100 and released 0001, while the bit held in both appears in neither.
    node.pressed = pad.buttons & ~pad.previousButtons;
    node.released = pad.previousButtons & ~pad.buttons;
    node.x0 = pad.analog[G::AnalogLeftStickX];
    node.y0 = pad.analog[G::AnalogLeftStickY];
    node.x1 = pad.analog[G::AnalogRightStickX];
    node.y1 = pad.analog[G::AnalogRightStickY];
    node.previousX0 = pad.previousAnalog[G::AnalogLeftStickX];
    node.previousY0 = pad.previousAnalog[G::AnalogLeftStickY];
    node.previousX1 = pad.previousAnalog[G::AnalogRightStickX];
    node.previousY1 = pad.previousAnalog[G::AnalogRightStickY];
    node.leftTrigger = pad.analog[G::AnalogLeftTrigger];
    node.rightTrigger = pad.analog[G::AnalogRightTrigger];
    node.trigger15Held = bit(node.held, 15);
    node.trigger16Held = bit(node.held, 16);
    node.trigger15Pressed = bit(node.pressed, 15);
    node.trigger16Pressed = bit(node.pressed, 16);
    node.flipper13Held = bit(node.held, 13);
    node.flipper14Held = bit(node.held, 14);
    node.flipper13Pressed = bit(node.pressed, 13);
    node.flipper14Pressed = bit(node.pressed, 14);
    node.axis13 = pad.analog[G::AnalogLeftFlipper];
    node.axis14 = pad.analog[G::AnalogRightFlipper];
    for (int i = 0; i < 3; ++i)
        node.acceleration[i] = pad.acceleration[i];
}

void Controller::resetInput(Node& node, const Qo::Gamepad& pad) {
    node.held = node.pressed = node.released = 0;
    node.x0 = node.y0 = node.x1 = node.y1 = 0;
    node.previousX0 = node.previousY0 = node.previousX1 = node.previousY1 = 0;
    node.leftTrigger = node.rightTrigger = 0;
    node.trigger15Held = node.trigger16Held = node.trigger15Pressed = node.trigger16Pressed = 0;
    // The real acceleration is kept so the filter goes on following the device; with zeros there,
    // the end of a block would look like a sudden shake.
    for (int i = 0; i < 3; ++i)
        node.acceleration[i] = pad.acceleration[i];
    finaliseInput(node, pad);
    memset(node.flicks, 0, sizeof node.flicks);
}

void Controller::finaliseInput(Node& node, const Qo::Gamepad&) {
    for (int i = 0; i < 3; ++i) {
        // The low-pass part follows the slow share, such as gravity, and the rest is the shake.
        // When an axis jumps from a settled 0 to 1, the low part is 0.3 and the high part 0.7; one
        // pass later they are 0.51 and 0.49. The low part must be updated first, since the high
        // part is taken from it.
        node.lowPass[i] = kLowPass * node.acceleration[i] + (1.0f - kLowPass) * node.lowPass[i];
        node.highPass[i] = node.acceleration[i] - node.lowPass[i];
    }
    node.flicks[0] = flick(node.x0, node.previousX0);
    node.flicks[1] = flick(node.y0, node.previousY0);
    node.flicks[2] = flick(node.x1, node.previousX1);
    node.flicks[3] = flick(node.y1, node.previousY1);
}

// The first three parameters are threshold, starting strength and slope for the sideways nudge,
// the last three the same for the other axis. With the constructor's values, a = 0.35 gives nudgeX
// = -(0.5 + 0.05 * 6) = -0.8, and a = 0.4 is capped at -1. Below a threshold the nudge is left as
// it was, so a stick's nudge survives.
void Controller::accelerometerNudge(Node& node, float a, float v) {
    const float* p = nudgeParameters;
    if (a > p[0])
        node.nudgeX = -std::fmin(1.0f, p[1] + (a - p[0]) * p[2]);
    if (-a > p[0])
        node.nudgeX = std::fmin(1.0f, p[1] + (-a - p[0]) * p[2]);
    if (v > p[3])
        node.nudgeY = std::fmin(1.0f, p[4] + (v - p[3]) * p[5]);
}

void Controller::motionNudge(Node& node, float s) {
    const float* hp = node.highPass;
    float a, w;
    // Turns the device's axes to the way it is held, so that a is the sideways shake on the screen
    // for every orientation.
    switch (node.orientation) {
    case 1:
        a = hp[1], w = -hp[0];
        break;
    case 2:
        a = -hp[0], w = -hp[1];
        break;
    case 3:
        a = -hp[1], w = hp[0];
        break;
    default:
        a = hp[0], w = hp[1];
        break;
    }
    // A length, so it is never negative: pushes in either direction along both remaining axes
    // count alike.
    const float v = std::sqrt(hp[2] * hp[2] + w * w);
    const bool sideways = node.orientation == 1 || node.orientation == 3;
    const float k = !tablet() ? 2.0f : sideways ? 1.4f : 1.6f;
    const float c = sideways ? 0.6f : 0.2f;
    // Higher sensitivity lowers the threshold. On a tablet in orientation 0 it runs from 1.8 at s
    // = 0 down to 0.2 at s = 1. Past it the nudge starts at 0.9 and reaches its full 1 only about
    // 0.105 further on.
    nudgeParameters[0] = (1.0f - s) * k + c;
    nudgeParameters[1] = 0.9f;
    nudgeParameters[2] = 0.95f;
    nudgeParameters[3] = (1.0f - s) * (tablet() ? 1.25f : 1.75f) + 0.75f;
    nudgeParameters[4] = 0.88f;
    nudgeParameters[5] = 0.85f;
    accelerometerNudge(node, a, v);
}

// The order of the steps matters: the analog launch comes before the button launch, which gives
// way to it, and the touches come after all others because they raise strengths already set.
void Controller::setNodeOutput(Node& node, const Qo::Gamepad& pad, const Settings& s) {
    // 1. Flippers.
    switch (s.flipperMode) {
    case 16:
        // The mask 0xF0 takes bits 4 to 7, so any of these four buttons moves the left flipper.
        // 0xF2 below adds bit 1, the right flipper's button.
        node.leftFlipper = (node.held & 0xF0u) != 0;
        node.leftStrength = node.leftFlipper ? 1.0f : 0.0f;
        node.rightFlipper = bit(node.held, 1);
        node.rightStrength = node.rightFlipper ? 1.0f : 0.0f;
        node.activity = (node.pressed & 0xF2u) != 0;
        break;
    case 9:
        node.leftFlipper = node.flipper13Held;
        node.leftStrength = node.axis13;
        node.rightFlipper = node.flipper14Held;
        node.rightStrength = node.axis14;
        node.activity = node.flipper13Pressed || node.flipper14Pressed;
        break;
    case 8:
        node.leftFlipper = node.trigger15Held;
        node.leftStrength = node.leftTrigger;
        node.rightFlipper = node.trigger16Held;
        node.rightStrength = node.rightTrigger;
        node.activity = node.trigger15Pressed || node.trigger16Pressed;
        break;
    default:
        node.leftFlipper = node.trigger15Held || node.flipper13Held;
        // Either pair may move the flipper, and the stronger of the two axes counts, so an idle
        // one cannot weaken it.
        node.leftStrength = std::fmax(node.leftTrigger, node.axis13);
        node.rightFlipper = node.trigger16Held || node.flipper14Held;
        node.rightStrength = std::fmax(node.rightTrigger, node.axis14);
        node.activity =
            node.trigger15Pressed || node.trigger16Pressed || node.flipper13Pressed || node.flipper14Pressed;
        break;
    }

    // 2. Nudge.
    switch (s.nudgeMode) {
    case 8:
        // With both held the later test wins and the nudge is 1; the other button modes work the
        // same way.
        if (node.trigger15Held)
            node.nudgeX = -1;
        if (node.trigger16Held)
            node.nudgeX = 1;
        break;
    case 9:
        if (bit(node.held, 13))
            node.nudgeX = -1;
        if (bit(node.held, 14))
            node.nudgeX = 1;
        break;
    case 11:
    case 16:
    case 17:
    case 19:
        node.nudgeX = node.x0;
        // Only a positive stick value nudges on this axis. The negative half is left free for the
        // analog launch, which uses -y0.
        if (node.y0 > 0)
            node.nudgeY = -node.y0;
        // Comes after the stick, so a shake above the threshold replaces the stick's nudge and a
        // weaker one leaves it.
        if (s.nudgeMode == 16)
            accelerometerNudge(
                node, node.highPass[0],
                std::sqrt(node.highPass[1] * node.highPass[1] + node.highPass[2] * node.highPass[2]));
        break;
    case 12:
        node.nudgeX = node.x1;
        if (node.y1 > 0)
            node.nudgeY = -node.y1;
        break;
    case 13:
        if (bit(node.held, 6))
            node.nudgeX = -1;
        if (bit(node.held, 5))
            node.nudgeX = 1;
        if (bit(node.held, 7))
            node.nudgeY = -1;
        break;
    case 14:
    case 18:
        motionNudge(node, s.sensitivity);
        break;
    default:
        break;
    }

    // 3. Analog launch.
    switch (s.analogLaunch) {
    case 4:
        node.launch = node.trigger15Pressed;
        node.launchStrength = node.leftTrigger;
        break;
    case 5:
        node.launch = node.trigger16Pressed;
        node.launchStrength = node.rightTrigger;
        break;
    case 11:
        // The strength follows the stick all the way, but the launch fires only as it passes -0.8.
        // At y0 = -0.5 the strength is 0.5 and launch stays 0.
        node.launch = node.flicks[1] == -1;
        node.launchStrength = std::fmax(-node.y0, 0.0f);
        break;
    case 12:
        node.launch = node.flicks[3] == -1;
        node.launchStrength = std::fmax(-node.y1, 0.0f);
        break;
    default:
        break;
    }
    // Kind 2 marks an analog strength, kind 1 below a button's. A held launch button therefore
    // cannot overwrite a half-pulled stick with full strength.
    if (node.launchStrength > 1e-6f)
        node.launchKind = 2;

    // 4. to 6. Button codes.
    const int viewBit = codeBit(s.view);
    if (viewBit >= 0) {
        node.viewPressed = bit(node.pressed, viewBit);
        node.viewHeld = bit(node.held, viewBit);
    }
    const int launchBit = codeBit(s.digitalLaunch);
    if (launchBit >= 0) {
        if (bit(node.pressed, launchBit))
            node.launch = 1;
        if (bit(node.held, launchBit) && node.launchKind == 0) {
            node.launchStrength = 1.0f;
            node.launchKind = 1;
        }
    }
    const int slowBit = codeBit(s.slowMotion);
    if (slowBit >= 0)
        node.slowMotion = bit(node.held, slowBit);

    // 7. Screen layout.
    switch (s.screenLayout) {
    case 11:
        // Layout steps come from flicks here and from fresh presses in mode 13, so holding a stick
        // or button moves one step only.
        node.layoutX = node.flicks[0];
        node.layoutY = -node.flicks[1];
        break;
    case 12:
        node.layoutX = node.flicks[2];
        node.layoutY = -node.flicks[3];
        break;
    case 13:
        if (bit(node.pressed, 6))
            node.layoutX = -1;
        if (bit(node.pressed, 5))
            node.layoutX = 1;
        if (bit(node.pressed, 7))
            node.layoutY = -1;
        if (bit(node.pressed, 4))
            node.layoutY = 1;
        break;
    default:
        break;
    }

    // 8. Activity.
    if (node.nudgeX != 0 || node.nudgeY != 0 || node.launch)
        node.activity = 1;

    // 9. Touches.
    if (!touchDisabled)
        setTouch(node, pad, s);
}

// Drops a swipe without giving a nudge for it.
void Controller::forgetSwipe() {
    swipeFirstTouchSeen = swipeReleasedPending = 0;
    swipeTouchId = -1;
    swipeStartX = swipeStartY = swipeCurrentX = swipeCurrentY = 0;
}

// Handles each touch that is not locked, then settles what depends on all of them: the pause on
// release and, in nudge mode 19, the swipe. A swipe is followed while its finger is down and gives
// one nudge when it lifts.
void Controller::setTouch(Node& node, const Qo::Gamepad& pad, const Settings& s) {
    for (int i = 0; i < pad.touchCount; ++i) {
        const Qo::Gamepad::Touch& touch = pad.touches[i];
        bool ignored = false;
        for (int id : ignoredTouches)
            ignored = ignored || id == touch.id;
        if (ignored)
            continue;
        handleTouch(node, pad, touch, true, s.nudgeMode);
        if (s.nudgeMode == 19) {
            // The first touch in the upper part becomes the swipe; until it ends, a second finger
            // there cannot take it over.
            if (!swipeFirstTouchSeen && swipeUpTouch) {
                swipeFirstTouchSeen = swipeReleasedPending = 1;
                swipeTouchId = touch.id;
                swipeStartX = swipeCurrentX = touch.x;
                swipeStartY = swipeCurrentY = touch.y;
            }
            if (touch.id == swipeTouchId) {
                swipeCurrentX = touch.x;
                swipeCurrentY = touch.y;
            }
        }
    }

    // Pause comes when the last finger has left the screen, not when the area is touched, and
    // locked touches count as fingers too. setInput rebuilds pressed in the next pass, so the bit
    // lasts for one pass only.
    if (pad.touchCount == 0 && pauseTouchId != kNoPauseTouch) {
        pauseTouchId = kNoPauseTouch;
        node.pressed |= kPauseBit;
    }

    // A pending launch cancels the swipe, so lifting the finger afterwards does not nudge.
    if (s.nudgeMode != 19 || swipeTouchId == -1 || table->launchPending()) {
        forgetSwipe();
        return;
    }
    swipeReleasedPending = 1;
    if (pad.findTouch(swipeTouchId)) {
        swipeReleasedPending = 0;
        return;
    }
    swipeFirstTouchSeen = swipeReleasedPending = 0;
    swipeTouchId = -1;
    const float dx = swipeCurrentX - swipeStartX;
    const float dy = swipeCurrentY - swipeStartY;
    const float lengthSq = dx * dx + dy * dy;
    // Compared with the squared length. Sensitivity 1 gives 0.0011, a swipe of about 0.033;
    // sensitivity 0 gives 0.0511, about 0.226. The clamp keeps values outside 0 to 1 within these
    // bounds.
    const float threshold = std::fmin(std::fmax(1.0f - s.sensitivity, 0.0f), 1.0f) * 0.05f + 0.0011f;
    if (lengthSq != 0 && lengthSq >= threshold) {
        const float length = std::sqrt(lengthSq);
        // Only the direction counts: a swipe of (0.3, -0.4) has length 0.5 and gives the nudge
        // (0.6, -0.8), and a longer one the same way gives no more.
        node.nudgeX = dx / length;
        node.nudgeY = dy / length;
    }
    swipeStartX = swipeStartY = swipeCurrentX = swipeCurrentY = 0;
}

// Sorts one touch by place into flipper, nudge, view, pause or nothing. Without checkAreas it can
// only move flippers or nudge, and the launch, view and pause steps are skipped.
void Controller::handleTouch(Node& node, const Qo::Gamepad& pad, const Qo::Gamepad::Touch& touch,
                             bool checkAreas, int nudgeMode) {
    const float x = touch.x, y = touch.y;
    bool inView = false, inPause = false, inArea = false;
    if (checkAreas) {
        inView = viewArea.contains(x, y);
        inPause = pauseArea.contains(x, y);
        inArea = inView || inPause;
        // The view and pause areas count as blank areas too, so a touch there moves no flipper.
        // The search ends at the first hit.
        for (int i = 0; i < blankAreas.getCount() && !inArea; ++i) {
            const sTouchBlankArea& b = blankAreas[i];
            inArea = x >= b.xMin && x <= b.xMax && y >= b.yMin && y <= b.yMax;
        }
    }
    bool left = false, right = false, upper = false;
    swipeUpTouch = 0;
    if (!inArea) {
        // Mode 19 keeps y below 0.7 for swipes and only the rest for flippers. Elsewhere the
        // halves reach the full height, and the upper part matters only in modes 17 and 18: at
        // (0.3, 0.2) mode 17 nudges left, at (0.3, 0.6) it moves the left flipper.
        if (nudgeMode == 19) {
            upper = y < 0.7f;
            swipeUpTouch = upper;
            left = !upper && x <= 0.5f;
            right = !upper && x > 0.5f;
        } else {
            left = x < 0.5f;
            right = x >= 0.5f;
            upper = y < 0.4f;
        }
    }
    node.activity = 1;
    if (upper && (nudgeMode == 17 || nudgeMode == 18)) {
        if (left)
            node.nudgeX = -1;
        else if (right)
            node.nudgeX = 1;
        else
            node.nudgeY = -1;
    } else {
        if (left) {
            node.leftFlipper = 1;
            // Keeps the strongest of several fingers and of a trigger read earlier in the pass.
            node.leftStrength = std::fmax(node.leftStrength, touch.pressure);
        }
        if (right) {
            node.rightFlipper = 1;
            node.rightStrength = std::fmax(node.rightStrength, touch.pressure);
        }
    }
    if (!checkAreas)
        return;
    // Only a touch that was not there in the previous state counts as a tap, so a resting finger
    // does not launch again and again.
    if (!pad.findPreviousTouch(touch.id)) {
        if (!inArea && tapToLaunch)
            node.launch = 1;
        if (inView)
            node.viewPressed = 1;
    }
    // Also true when a button or stick set the launch earlier in this pass. Bit 0 is set after the
    // button codes were read, so it cannot set off their actions in the same pass.
    if (node.launch) {
        node.held |= 1u;
        node.pressed |= 1u;
        node.launchStrength = 1.0f;
    }
    if (inView)
        node.viewHeld = 1;
    // The first touch in the area is remembered until all fingers are up, even if it slides out;
    // setTouch then reports the pause.
    if (inPause && pauseTouchId == kNoPauseTouch)
        pauseTouchId = touch.id;
}

// ---- The shell's seam ----------------------------------------------------------------------

void DeviceControllerSeam::initializeGamepads() {
    Qo::GamepadConfig config;
    // The flags have to be set before the configuration is handed to initialize.
    for (uint8_t& flag : config.flags)
        flag = 1;
    Qo::Gamepad::initialize(config);
    Qo::Gamepad::setupDefaultAll();
}

void DeviceControllerSeam::process(float h) {
    controller.process(h);
}

void DeviceControllerSeam::firstPlayerReadsGamepad0() {
    controller.firstIndex = 0;
}
