// The program's OS keyboard on the offscreen SDL driver: synthetic text and key events through
// the event queue into the text entry dialog: UTF-8 to UCS-2, Backspace, Enter posts, Escape
// cancels, the initial text shown, the 1,024-character bound, text input on only while open (and
// ended when the dialog goes first), and key releases passed on.

#include "App/SdlTextEntry.h"
#include "App/OSFeatures.h"
#include "App/TextEntryDialog.h"

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>

// Its own namespace: the suite is compiled a batch of files at a time.
namespace sdl_text_entry_test {

namespace {

std::u16string units(const Qo::PureUcs2& text) {
    return std::u16string(reinterpret_cast<const char16_t*>(text.getUnits()), size_t(text.getLength()));
}

class SdlTextEntry : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
        window = SDL_CreateWindow("entry", 0, 0, 64, 32, 0);
        ASSERT_NE(window, nullptr) << SDL_GetError();
        SDL_StopTextInput();
        setOskPresenter(&entry);
    }
    void TearDown() override {
        setOskPresenter(nullptr);
        SDL_StopTextInput();
        if (window != nullptr)
            SDL_DestroyWindow(window);
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }

    // Pushes the event and hands the queue to the entry as the program's loop does; the events
    // the entry left.
    int push(SDL_Event event) {
        EXPECT_EQ(SDL_PushEvent(&event), 1);
        int left = 0;
        SDL_Event e;
        while (SDL_PollEvent(&e))
            if (e.type == event.type && !entry.HandleEvent(e))
                ++left;
        return left;
    }
    int text(const char* utf8) {
        SDL_Event e{};
        e.type = SDL_TEXTINPUT;
        e.text.windowID = SDL_GetWindowID(window);
        std::strncpy(e.text.text, utf8, sizeof e.text.text - 1);
        return push(e);
    }
    int key(SDL_Keycode code, Uint32 type = SDL_KEYDOWN) {
        SDL_Event e{};
        e.type = type;
        e.key.windowID = SDL_GetWindowID(window);
        e.key.keysym.sym = code;
        return push(e);
    }
    // Runs the dialog process one step.
    bool step(PlatformLib::Process& process) { return process.OnWork(0); }

    SDL_Window* window = nullptr;
    cSdlTextEntry entry;
};

TEST_F(SdlTextEntry, TypedUtf8BackspaceAndEnterPostTheText) {
    Qo::Ucs2 initial;
    initial.set("Hi ", 3);
    PlatformLib::PPtr<cVudavivOSKDialogProcess> dialog = cVudavivOSKDialogProcess::Create(initial);
    EXPECT_FALSE(SDL_IsTextInputActive());
    EXPECT_FALSE(step(*dialog));
    EXPECT_TRUE(SDL_IsTextInputActive()) << "text input runs while the dialog does";
    EXPECT_EQ(units(dialog->GetEditedText()), u"Hi ") << "the initial text is shown";
    EXPECT_EQ(text("gr\xC3\xBC\xC3\x9F"), 0); // "grüß"
    EXPECT_EQ(text("\xE2\x82\xAC\xF0\x9F\x98\x80"), 0) << "a character beyond UCS-2 is left out";
    EXPECT_EQ(units(dialog->GetEditedText()), u"Hi gr\u00FC\u00DF\u20AC");
    EXPECT_EQ(key(SDLK_BACKSPACE), 0);
    EXPECT_EQ(key(SDLK_a), 0) << "other keys belong to the dialog too";
    EXPECT_EQ(key(SDLK_a, SDL_KEYUP), 1) << "a release goes on";
    EXPECT_EQ(units(dialog->GetEditedText()), u"Hi gr\u00FC\u00DF");
    EXPECT_FALSE(step(*dialog));
    EXPECT_EQ(key(SDLK_RETURN), 0);
    EXPECT_FALSE(SDL_IsTextInputActive());
    EXPECT_FALSE(step(*dialog));
    EXPECT_TRUE(step(*dialog));
    EXPECT_EQ(dialog->GetErrorCode(), 0);
    EXPECT_EQ(units(dialog->GetText()), u"Hi gr\u00FC\u00DF");
    EXPECT_EQ(key(SDLK_b), 1) << "a closed entry takes nothing";
}

TEST_F(SdlTextEntry, EscapeCancelsAndKeepsTheInitialText) {
    Qo::Ucs2 initial;
    initial.set("Old", 3);
    PlatformLib::PPtr<cVudavivOSKDialogProcess> dialog = cVudavivOSKDialogProcess::Create(initial);
    step(*dialog);
    text("new");
    key(SDLK_ESCAPE);
    bool done = false;
    for (int i = 0; i < 5 && !done; ++i)
        done = step(*dialog);
    EXPECT_TRUE(done);
    EXPECT_EQ(dialog->GetErrorCode(), 1);
    EXPECT_EQ(units(dialog->GetText()), u"Old");
}

TEST_F(SdlTextEntry, ADialogThatGoesWhileItsFieldIsShownTakesTheFieldDown) {
    Qo::Ucs2 initial;
    initial.set("Old", 3);
    for (bool cancel : {true, false}) {
        SCOPED_TRACE(cancel ? "cancelled" : "stopped");
        PlatformLib::PPtr<cVudavivOSKDialogProcess> dialog = cVudavivOSKDialogProcess::Create(initial);
        step(*dialog);
        text("new");
        ASSERT_TRUE(entry.IsOpen());
        if (cancel)
            dialog->Cancel();
        else
            dialog->Stop();
        EXPECT_FALSE(entry.IsOpen());
        EXPECT_FALSE(SDL_IsTextInputActive());
        EXPECT_EQ(key(SDLK_b), 1) << "the keys go to the game again";
        EXPECT_EQ(dialog->GetErrorCode(), 1);
        EXPECT_EQ(units(dialog->GetText()), u"Old");
    }
}

TEST_F(SdlTextEntry, TypingStopsAt1024Characters) {
    entry.Show(Qo::PureUcs2());
    const std::string chunk(31, 'x');
    for (int i = 0; i < 34; ++i)
        text(chunk.c_str());
    EXPECT_EQ(entry.GetText().getLength(), 1024);
    key(SDLK_BACKSPACE);
    text("yz");
    EXPECT_EQ(entry.GetText().getLength(), 1024);
    EXPECT_EQ(entry.GetText()[1023], u'y');
}

TEST_F(SdlTextEntry, TheOSFeatureSeamNamesTheKeyboard) {
    EXPECT_EQ(&GetOSFeatures().Keyboard(), &entry);
}

} // namespace

} // namespace sdl_text_entry_test
