#pragma once

// Fixtures of the display-object suite: a table-logic engine that plays the table host
// (its DotMatrix, a platform number the test sets), a device with the suite's 3 x 5 font and
// movies loaded from the test writer's bytes, a fake host interface with English, German and
// "LANG_LANG", and golden frames.

#include "App/Applet.h"
#include "DotMatrix/dotmatrix_device.h"
#include "DotMatrix/dotmatrix_movie.h"
#include "Qo/SharedConstants.h"
#include "ZIvozo/MOK/DotMatrix/DMAnimation.h"
#include "ZIvozo/MOK/DotMatrix/DMMessage.h"
#include "ZIvozo/MOK/DotMatrix/DMScrolled.h"
#include "ZIvozo/MOK/DotMatrix/DMText.h"
#include "ZIvozo/MOK/DotMatrix/DotMatrix.h"
#include "ZIvozo/MOK/DotMatrix/DotMatrixHost.h"
#include "glcore/support/FakeGLInterface.h"
#include "glcore/support/LogicHarness.h"
#include "glcore/support/SnippetLoader.h"
#include "support/DotBuffer.h"
#include "writers/DotMatrixWriter.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace dmtest {

class HostEngine : public gltest::TestEngine, public DotMatrixHost {
public:
    explicit HostEngine(int diridVersion = 20, int debugVersion = 1)
        : gltest::TestEngine(diridVersion, debugVersion) {}

    DotMatrix* GetDotMatrix() override { return dotMatrix; }
    int GetPlatform() const override { return platform; }
    void RegisterEvent(const GLStr& name, GLTarget* event) override {
        events[std::string(name.GetText(), size_t(name.GetLength()))] = event;
    }
    GLTarget* GetEvent(const Qo::PureString& name) override {
        const auto found = events.find(std::string(name.getText(), size_t(name.getLength())));
        return found == events.end() ? nullptr : found->second;
    }

    void SetOperatorMenuMode(int mode) override { operatorMenuMode = mode; }

    DotMatrix* dotMatrix = nullptr;
    std::map<std::string, GLTarget*> events;
    int operatorMenuMode = 0;
    int platform = Qo::Constants::linuxPlatform;
};

// The suite's font: 3 x 5 glyphs of '2' on '3' for 0-9, A-Z and a-z (lower case drawn as a
// small box), '%', two accented letters and U+00AB, each advancing 3 columns.
std::vector<uint8_t> smallFont();
// A wider font whose glyphs advance 5 columns (for a second language).
std::vector<uint8_t> wideFont();
// A movie of n frames; frame k shows k + 1 dots in row 0.
std::vector<uint8_t> countingMovie(int frames);

// Reads a display file from bytes, as the load repository would.
bool LoadDotFile(Qo::Loadable& loadable, const std::vector<uint8_t>& bytes, const std::string& name);

std::u16string U16(const std::string& ascii);
GLUcs2 Ucs2(const std::string& ascii);
std::string Ascii(const Qo::PureUcs2& text);
inline std::string Str(const Qo::PureString& text) {
    return std::string(text.getText(), size_t(text.getLength()));
}

class DisplayTest : public ::testing::Test {
protected:
    DisplayTest();
    ~DisplayTest() override;

    // Creates the table's DotMatrix (once) and gives it the device.
    void AttachDotMatrix();
    // Reads the snippet, creates the device files of its fonts and animations and loads them
    // from `files` (name -> bytes), then initialises and resets the engine.
    void Load(gltest::Snippet& snippet);
    // The snippet's classes with the display's own.
    static gltest::Snippet MakeSnippet(std::vector<std::string> extra = {});

    template <class T> T* Find(const std::string& key) { return gltest::Find<T>(engine, key); }
    GLPtr<MsgBase> Make(const std::string& templateKey, const std::string& argument = "",
                        DotmatrixAnimation* animation = nullptr, DotmatrixMessageClip* clip = nullptr);
    // Clears the buffer and draws the message.
    void Draw(MsgBase* message);
    ::testing::AssertionResult Frame(const std::string& name);
    void SetTime(float t) { engine.SetTime(t); }
    int FirstLitColumn() const;
    int LastLitColumn() const;
    int FirstLitRow() const;

    gltest::FakeGLInterface host;
    gltest::ScopedGLInterface installed{host};
    DotMatrixDevice device;
    HostEngine engine;
    DotMatrix* dm = nullptr;
    std::map<std::string, std::vector<uint8_t>> files;
};

} // namespace dmtest

namespace dmtest {

// Holds a message through a saved counted reference, as a display channel's list does, so
// that the engine's save and load carry it.
class DisplayMsgHolder : public GLTarget {
    GL_DECLARE_TARGET(DisplayMsgHolder)
public:
    void SetHeld(const GLPtr<MsgBase>& v) { held = v; }
    const GLPtr<MsgBase>& GetHeld() const { return held; }
    void SetSecond(const GLPtr<MsgBase>& v) { second = v; }
    const GLPtr<MsgBase>& GetSecond() const { return second; }

    GLPtr<MsgBase> held;
    GLPtr<MsgBase> second;
};

} // namespace dmtest
