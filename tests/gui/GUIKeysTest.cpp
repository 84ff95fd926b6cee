// The GUI's keys end to end: synthetic SDL key events through the view on the offscreen
// driver, the pad's frame, and the GUI input's button events.

#include "GUI/GUI.h"
#include "Qo/SdlGlView.h"
#include "support/InputFixtures.h"
#include "support/gl/RecordedContext.h"

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <memory>

namespace {

using qotest::CallLog;

// A key goes through four frames: first press, key repeat, a frame with no event, and release. The
// layer's log reads name, button code, then 0 for a new press or 2 for a held one, so the up key
// gives "top b7/0" and then "top b7/2".
TEST(GUIKeys, ArrowsEnterBackspaceAndEscapeAreGuiButtonsEscapeAlsoPressesStartOnce) {
    Qo::Display display(qotest::displayConfig(64, 32));
    std::unique_ptr<Qo::SdlGlView> view(Qo::SdlGlView::create(display, "keys"));
    ASSERT_NE(view, nullptr);
    const Uint32 window = SDL_GetWindowID(view->m_window);
    auto pump = [&] {
        SDL_Event event;
        while (SDL_PollEvent(&event))
            view->handleEvent(event);
    };
    // Empties the queue of anything that opening the window put there, so the first frame sees
    // only its own event.
    pump();

    qotest::GUIScope scope{new qotest::RecordingHost, false};
    // The pads are global state, so pad 0 starts from a fresh value here and is put back to one at
    // the end.
    Qo::gamepads[0] = Qo::Gamepad();
    CallLog log;
    GUI::tGUILayerList layers;
    layers.add(Qo::SharedPointer<GUI::cGUILayer>(new qotest::RecordingLayer("top", 0, &log)));
    GUI::cGUIInput input;
    input.Initialize();
    // One frame as the program runs it: events, the pad, then the GUI.
    auto frame = [&](Uint32 type, SDL_Keycode key, bool repeat = false) {
        // Type 0 stands for a frame without an event, in which a key pressed earlier stays down.
        if (type != 0) {
            SDL_Event event{};
            event.type = type;
            event.key.windowID = window;
            event.key.repeat = repeat ? 1 : 0;
            event.key.keysym.sym = key;
            // SDL_PushEvent returns 1 when the event is queued, 0 when a filter drops it and a
            // negative number on an error.
            EXPECT_EQ(SDL_PushEvent(&event), 1);
        }
        pump();
        Qo::Gamepad::processAll(1.0f / 60.0f, 0);
        // Cleared just before the GUI's update, so the log holds the calls of this frame alone.
        log.clear();
        input.Update(1.0f / 60.0f, 0, layers);
    };

    struct Case {
        SDL_Keycode key;
        int code;
    };
    for (const Case& c : {Case{SDLK_UP, 7}, Case{SDLK_DOWN, 4}, Case{SDLK_LEFT, 6}, Case{SDLK_RIGHT, 5},
                          Case{SDLK_RETURN, 0}, Case{SDLK_BACKSPACE, 1}, Case{SDLK_ESCAPE, 1}}) {
        const std::string code = "top b" + std::to_string(c.code);
        const bool escape = c.key == SDLK_ESCAPE;
        frame(SDL_KEYDOWN, c.key);
        EXPECT_EQ(log, (CallLog{code + "/0"})) << c.key;
        EXPECT_EQ((Qo::gamepads[0].buttons & 0x400) != 0, escape)
            << c.key << ": the start bit in the key-down frame";
        frame(SDL_KEYDOWN, c.key, true);
        EXPECT_EQ(log, (CallLog{code + "/2"})) << c.key;
        EXPECT_EQ(Qo::gamepads[0].buttons & 0x400, 0u) << c.key << ": a key repeat presses nothing";
        frame(0, 0);
        EXPECT_EQ(Qo::gamepads[0].buttons & 0x400, 0u);
        frame(SDL_KEYUP, c.key);
        // Letting go reaches the layer as no call at all; the pad's key bits must be back to 0
        // before the next case begins.
        EXPECT_TRUE(log.empty()) << c.key;
        EXPECT_EQ(Qo::gamepads[0].keyButtons, 0u);
    }
    // The table's keys are not the GUI's: a letter changes nothing.
    frame(SDL_KEYDOWN, SDLK_s);
    EXPECT_TRUE(log.empty());
    frame(SDL_KEYUP, SDLK_s);

    Qo::gamepads[0] = Qo::Gamepad();
}

} // namespace
