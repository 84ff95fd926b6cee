#pragma once

// Display channels on a bare host engine: the engine's DotMatrix on a device, message channels,
// animations over movies of coloured column bands, messages with their timers, display events
// whose end signals go to a probe that logs them, and a sample that counts its plays.

#include "PhysicsDescriptors/SampleBase.h"
#include "ZIvozo/MOK/DotMatrix/DMInterface.h"
#include "mokdotmatrix/DisplayFixture.h"

#include <functional>
#include <memory>

namespace dmtest {

// Logs every display signal it receives as "probe.slot(channel,data)".
class ChannelProbe : public GLTarget {
    GL_DECLARE_TARGET(ChannelProbe)
public:
    void Onanim_end(const DMI_AND_Data_Ref& v) { Record("anim_end", v); }
    void Onmsg_end(const DMI_AND_Data_Ref& v) { Record("msg_end", v); }
    void Onanim_cleared(const DMI_AND_Data_Ref& v) { Record("anim_cleared", v); }
    void Onmsg_cleared(const DMI_AND_Data_Ref& v) { Record("msg_cleared", v); }
    void Onlast_message_end(const DMI_AND_Data_Ref& v) { Record("last_message_end", v); }
    void Onfinished(const long long&);
    void Onemitted(const DMI_AND_Data_Ref& v) { Record("emitted", v); }
    void OneventSkipped(const long long&);

    // Runs after an entry is logged, with the entry.
    std::function<void(const std::string&)> reaction;
    static std::vector<std::string>& Log();

private:
    void Record(const char* slot, const DMI_AND_Data_Ref& v);
};

// A sample that counts its plays.
class CountingSample : public SampleBase {
    GL_DECLARE_TARGET(CountingSample)
public:
    SfxInstance Play() override {
        ++plays;
        return SfxInstance();
    }
    int plays = 0;
};

class ChannelRig {
public:
    explicit ChannelRig(int diridVersion = 20, int debugVersion = 1);
    ~ChannelRig();

    // An initialised message channel linked to the display; its priority from the delta.
    DMInterface* Channel(const std::string& name, long long priorityDelta);
    // An animation over the movie; loaded and initialised.
    DotmatrixAnimation* Animation(const std::string& name, const std::vector<uint8_t>& movie,
                                  float fps = 15.0f);
    // An event with every end signal connected to a probe of the same name.
    Event* MakeEvent(const std::string& name, bool naturalOnly = false);
    // A message instance shown for `length` seconds from now, in the suite's font when a
    // text is given.
    GLPtr<MsgBase> Message(const std::string& key, float length, const std::string& text = "");
    void Connect(GLTarget* source, const char* signal, GLTarget* target, const char* slot);
    DMIEventEntry Entry(Event* event, const std::string& data) { return DMIEventEntry{event, Ucs2(data)}; }
    // The priorities of the running channels, top first, as "name:priority".
    std::vector<std::string> Running() const;
    // The engine's reset (its reset list made first, as the end of initialisation does).
    void ResetEngine() {
        engine.PostInitialize();
        engine.Reset();
    }
    // The display buffer against the suite's golden frame of that name.
    ::testing::AssertionResult Frame(const std::string& name) const {
        return qotest::DotBuffer::expectFrame(device.presentBuffer, QO_MOK_DOTMATRIX_GOLDENS, name);
    }
    unsigned char Dot(int x, int y) const { return device.presentBuffer[y * 128 + x]; }

    gltest::FakeGLInterface host;
    gltest::ScopedGLInterface installed{host};
    DotMatrixDevice device;
    HostEngine engine;
    DotMatrix* dm = nullptr;
    GLFont* font = nullptr;
};

// A movie whose frames light columns x0..x1 of every row with the dot value, the rest
// transparent.
std::vector<uint8_t> bandMovie(int x0, int x1, char value, int frames);

} // namespace dmtest
