/*
 * Builds a small display engine in three states, saves each in two byte orders and writes every
 * save twice with different leading steering bytes, which gives twelve state seeds. The scene is
 * set up first, then Save fills a buffer, which is trimmed and prefixed. One of the saves, variant
 * 1 in order 0, also goes to damagedSeeds, which edits copies of its bytes around the first
 * message record.
 */
#include "ZIvozo/MOK/DotMatrix/DMTimers.h"
#include "corpus/Corpus.h"
#include "corpus/DisplayChannelsScene.h"

#include <algorithm>
#include <string>
#include <vector>

namespace {

// The timer starts at the engine's current time, so SetTime must come first; seeds sets 4, and
// message k then starts at 4 with length 3. The ids are the same for every message and the key
// tells them apart. The result is an empty pointer if either object comes back null.
GLPtr<MsgBase> Message(dmchannels::Engine& engine, const char* key, float length) {
    auto* timer = static_cast<SimpleTimer*>(
        GLTarget::Create(&engine, GLStr::Ref("SimpleTimer"), GLStr::Ref("seed_timer"), true));
    GLPtr<MsgBase> message(
        static_cast<MsgBase*>(GLTarget::Create(&engine, GLStr::Ref("Msg"), GLStr::Ref("seed_msg"), true)));
    if (!timer || !message.Get())
        return GLPtr<MsgBase>();
    timer->SetStart(engine.GetTime());
    timer->SetLength(length);
    message->Create(nullptr, GLUcs2(), GLPtr<TimerBase>(timer), GLStr::Ref("Left"), GLStr::Ref("Up"),
                    nullptr);
    message->SetKey(GLStr::Ref(key));
    return message;
}

// The first message record of a saved state damaged: naming an event or an unknown class,
// referring to a key never written, cut after its class name.
void damagedSeeds(const std::string& directory, const std::vector<unsigned char>& state) {
    const unsigned char msg[] = {3, 'M', 's', 'g'};
    const auto found = std::search(state.begin(), state.end(), msg, msg + 4);
    // The key edit below reaches back five bytes, so a match nearer the front is refused too;
    // nothing is written then.
    if (found == state.end() || found - state.begin() < 5)
        return;
    const long at = long(found - state.begin());
    const auto write = [&](const char* name, std::vector<unsigned char> bytes) {
        // 2 is the steering byte of the plain order 0 save, the only one passed in; bytes is a
        // copy, so state stays whole.
        bytes.insert(bytes.begin(), uint8_t(2));
        qotest::writeSeed(directory, name, bytes);
    };
    // Swaps the four bytes 03 M s g for another length and name. Event takes six bytes, so all
    // that follows lands two bytes later.
    const auto replaced = [&](const std::vector<unsigned char>& with) {
        std::vector<unsigned char> out(state.begin(), state.begin() + at);
        out.insert(out.end(), with.begin(), with.end());
        out.insert(out.end(), state.begin() + at + 4, state.end());
        return out;
    };
    write("damaged_event_class", replaced({5, 'E', 'v', 'e', 'n', 't'}));
    write("damaged_unknown_class", replaced({6, 'N', 'o', 'S', 'u', 'c', 'h'}));
    std::vector<unsigned char> unknownKey = state;
    unknownKey[size_t(at - 5)] = 0;
    unknownKey[size_t(at - 4)] = 0x77;
    write("damaged_unknown_key", unknownKey);
    write("damaged_cut", std::vector<unsigned char>(state.begin(), state.begin() + at + 4));
}

// States of the display snippet: empty, two messages (one keyed in MsgEnd) with an animation
// and its sound mark, one message held three hundred times; each plain and as a hot-seat
// load, in both byte orders.
void seeds(const std::string& directory) {
    for (int variant = 0; variant < 3; ++variant) {
        dmchannels::Engine engine;
        dmchannels::Build(engine);
        engine.SetTime(4.0f);
        DMInterface* low = dmchannels::Channel(engine, "low");
        DMInterface* high = dmchannels::Channel(engine, "high");
        auto* event = static_cast<Event*>(engine.FindObjectByShortID(GLStr::Ref("E")));
        auto* animation = static_cast<DotmatrixAnimation*>(engine.FindObjectByShortID(GLStr::Ref("a")));
        if (variant == 1) {
            GLPtr<MsgBase> keyed = Message(engine, "k", 3.0f);
            GLUcs2 data;
            data.Set("data", 4);
            high->MsgEnd.Add(keyed, DMIEventEntry{event, data});
            high->AddMsg(keyed);
            high->AddMsg(Message(engine, "plain", 2.0f));
            high->AnimsAdd(animation);
            high->AnimSoundsPlayed.Add(animation, true);
            high->AnimEnd.Add(animation, DMIEventEntry{event, GLUcs2()});
            high->On();
            low->On();
        } else if (variant == 2) {
            GLPtr<MsgBase> shared = Message(engine, "m", 10.0f);
            // One message object is entered 300 times, more than a single byte can count, straight
            // into Messages and not through AddMsg.
            for (int i = 0; i < 300; ++i)
                low->Messages.add(shared);
            low->On();
        }
        for (const int order : {0, 2}) {
            std::vector<unsigned char> area(1 << 17);
            DataBufferIOHandler out(area.data(), int(area.size()));
            out.SetByteOrder(unsigned(order));
            engine.Save(out);
            // The save has to fit the 131072 bytes; the unused rest is dropped so that no zero
            // tail follows the state.
            area.resize(size_t(out.GetPosition()));
            if (variant == 1 && order == 0)
                damagedSeeds(directory, area);
            for (const uint8_t steering : {uint8_t(2), uint8_t(6)}) {
                // Bit 0 marks order 2 and bit 2 the hot-seat load: the values are 2 and 6 for
                // order 0, 3 and 7 for order 2.
                std::vector<uint8_t> seed{uint8_t(steering | (order ? 1 : 0))};
                seed.insert(seed.end(), area.begin(), area.end());
                qotest::writeSeed(directory,
                                  "state" + std::to_string(variant) + "_order" + std::to_string(order) +
                                      (steering & 4 ? "_hotseat" : ""),
                                  seed);
            }
        }
    }
}

qotest::CorpusGenerator generator("dmd_channels_load", &seeds);

} // namespace
