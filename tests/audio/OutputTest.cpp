/*
 * Checks how the mixer starts, stops, waits for and closes its audio output, and what it does when
 * a device is lost or absent. Two tests give it a fake output and read the calls back in order
 * from a list that the fake and the replaced sleep function both reach through one file-wide
 * pointer. The others look at the default delays, a missing device and SDL's own thread. The
 * mixer's settings are static, so the fixture puts them back after each test.
 */
#include "MixerRig.h"
#include "writers/OggWriter.h"

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>

namespace {

using namespace audiotest;
using qotest::WavFormat;
using qotest::WavWriter;

// Points at the running fixture's list and is null between tests, so a RecordingOutput or
// recordingSleep may be used only from SetUp to TearDown.
std::vector<std::string>* events = nullptr;

// Records what the mixer asks of it; reports a lost device when told to.
class RecordingOutput : public Qo::AudioOutput {
public:
    bool lost = false;
    void start() override { events->push_back("start"); }
    void stop() override { events->push_back("stop"); }
    bool hasLostDevice() override { return lost; }
    ~RecordingOutput() override { events->push_back("closed"); }
};

// Takes no time; to_string prints six decimals, so two seconds come out as "sleep 2.000000".
void recordingSleep(Qo::BigTime duration) {
    events->push_back("sleep " + std::to_string(double(duration.value) / double(Qo::bigTimeUnitsPerSecond)));
}

class AudioLog : public Qo::LogOutput {
public:
    std::mutex mutex;
    std::vector<std::string> lines;
    void onMessage(const Qo::LogMessage& m) override {
        std::lock_guard<std::mutex> lock(mutex);
        // Messages of other logs are dropped; the text is copied, since it is kept after the call
        // returns.
        if (m.log == &Qo::log_audio)
            lines.push_back(std::string(m.text, size_t(m.length)));
    }
};

class OutputTest : public MixerTest {
protected:
    std::vector<std::string> recorded;
    AudioLog log;

    void SetUp() override {
        MixerTest::SetUp();
        events = &recorded;
        Qo::Log::update();
        Qo::log_audio.addOutput(log);
        // what CTest sets for this suite, for runs by hand
        setenv("SDL_AUDIODRIVER", "dummy", 0);
    }
    void TearDown() override {
        // The base teardown runs while the log and the list are still attached, so an output
        // closed there can still record it.
        MixerTest::TearDown();
        Qo::log_audio.removeOutput(log);
        Mixer::startDelay = 0;
        Mixer::interruptionEndDelay = 0;
        Mixer::sleepFunction = &Qo::sleep;
        events = nullptr;
    }
};

TEST_F(OutputTest, LinuxNeedsNoWaits) {
    EXPECT_EQ(Mixer::startDelay.value, 0);
    EXPECT_EQ(Mixer::interruptionEndDelay.value, 0);
}

TEST_F(OutputTest, InterruptionsStopAndRestartTheOutputAfterTheDelayAndVoicesGoOn) {
    Mixer::startDelay = 2 * Qo::bigTimeUnitsPerSecond;
    Mixer::interruptionEndDelay = 2 * Qo::bigTimeUnitsPerSecond;
    Mixer::sleepFunction = recordingSleep;
    // The delays and the sleep function must be set before this call, which already waits and
    // starts the output.
    Mixer::initialize_simple(new RecordingOutput);
    EXPECT_EQ(recorded, (std::vector<std::string>{"sleep 2.000000", "start"}));

    // Each sample equals its frame number, so the output shows the voice's position. The mono wav
    // comes out frame for frame: after 100 stereo frames, out[198] is the left sample of frame 99
    // and holds 99.
    std::vector<int16_t> samples(3000);
    for (int i = 0; i < 3000; ++i)
        samples[size_t(i)] = int16_t(i);
    Qo::SimpleWav wav;
    ASSERT_TRUE(loadWav(wav, WavWriter().format(WavFormat::pcm16(1, 44100)).pcm16(samples).finish()));
    Voice voice;
    voice.initialize(wav);
    ASSERT_TRUE(voice.submit(wav, true));
    voice.start();
    std::vector<short> out(2 * 100);
    Mixer::output->pull(out.data(), 100);
    EXPECT_EQ(out[198], 99);

    recorded.clear();
    Mixer::handleInterruption(Mixer::Interruption_Began);
    EXPECT_EQ(recorded, (std::vector<std::string>{"stop"}));
    Mixer::handleInterruption(7); // not a known type
    Mixer::handleInterruption(Mixer::Interruption_Ended);
    // The unknown type left no entry, and ending the interruption waits before it starts.
    EXPECT_EQ(recorded, (std::vector<std::string>{"stop", "sleep 2.000000", "start"}));
    EXPECT_TRUE(voice.isPlaying());
    Mixer::output->pull(out.data(), 100);
    EXPECT_EQ(out[0], 100); // where it was
    EXPECT_TRUE(log.lines.empty());

    recorded.clear();
    Mixer::shutdown();
    EXPECT_EQ(recorded, (std::vector<std::string>{"stop", "closed"}));
    EXPECT_EQ(Mixer::output, nullptr);
}

TEST_F(OutputTest, ALostDeviceIsAnInterruptionLoggedOnce) {
    // The mixer owns the output and deletes it; this pointer only serves to set the flag while the
    // mixer runs.
    RecordingOutput* output = new RecordingOutput;
    Mixer::initialize_simple(output);
    Mixer::checkOutput();
    output->lost = true;
    Mixer::checkOutput();
    // The flag is still set, yet this second check must add neither a stop nor a log line.
    Mixer::checkOutput();
    EXPECT_EQ(recorded, (std::vector<std::string>{"start", "stop"}));
    EXPECT_EQ(log.lines.size(), 1u);
}

// Without a device (an SDL driver that does not exist, or ALSA asked for a device it does not
// have, which the ALSA library would report on standard error line by line) the mixer runs on
// a null output; each start logs why, and the player is told once on standard error.
TEST_F(OutputTest, WithoutADeviceTheMixerRunsSilentAndThePlayerIsToldOnce) {
    struct Case {
        const char* driver;
        const char* device; // AUDIODEV, or null
    };
    for (const Case& c : {Case{"no-such-driver", nullptr}, Case{"alsa", "no-such-device"}}) {
        SCOPED_TRACE(c.driver);
        // Copied into a string because setenv may invalidate the pointer that getenv returned.
        const std::string saved = getenv("SDL_AUDIODRIVER") ? getenv("SDL_AUDIODRIVER") : "";
        setenv("SDL_AUDIODRIVER", c.driver, 1);
        if (c.device)
            setenv("AUDIODEV", c.device, 1);
        log.lines.clear();
        // This flag lasts across mixer starts, so it is cleared for each case to expect the
        // message again.
        Mixer::noDeviceSaid = false;
        ::testing::internal::CaptureStderr();
        Mixer::initialize_simple();
        Mixer::initialize_simple();
        const std::string said = ::testing::internal::GetCapturedStderr();
        // Restored before the assertions, since a failing ASSERT returns from the test at once.
        setenv("SDL_AUDIODRIVER", saved.c_str(), 1);
        unsetenv("AUDIODEV");
        EXPECT_EQ(said, "no audio device: playing without sound\n");
        ASSERT_EQ(log.lines.size(), 2u);
        EXPECT_NE(log.lines[0].find("silent"), std::string::npos) << log.lines[0];
        auto* null = dynamic_cast<Qo::NullAudioOutput*>(Mixer::output);
        ASSERT_NE(null, nullptr);
        EXPECT_TRUE(null->running);
        Mixer::handleInterruption(Mixer::Interruption_Began);
        EXPECT_FALSE(null->running);
        Mixer::shutdown();
    }
}

TEST_F(OutputTest, SdlThreadMixesWhileTheMainThreadDrivesVoices) {
    Mixer::initialize_simple();
    auto* device = dynamic_cast<Qo::SdlAudioOutput*>(Mixer::output);
    ASSERT_NE(device, nullptr) << (log.lines.empty() ? "" : log.lines[0]);
    EXPECT_EQ(device->frequency, 44100);
    EXPECT_EQ(device->format, 0x8010); // signed 16-bit, little-endian
    EXPECT_EQ(device->channels, 2);
    EXPECT_FALSE(device->hasLostDevice());

    std::vector<int16_t> samples = qotest::testSignal(400, 2);
    Qo::SimpleWav shortSound, longSound;
    ASSERT_TRUE(loadWav(shortSound, WavWriter().format(WavFormat::pcm16(2, 44100)).pcm16(samples).finish()));
    // The 400 stereo frames are 800 samples, so written as mono they make 800 frames, at half the
    // device's rate.
    ASSERT_TRUE(loadWav(longSound, WavWriter().format(WavFormat::pcm16(1, 22050)).pcm16(samples).finish()));
    Qo::OggVorbis music; // decoders opened by the device thread, closed by this one
    ASSERT_TRUE(loadOgg(music, qotest::oggFile(2, 44100, 3000)));

    // a sound played once ends only through the device thread's mixing
    Voice once;
    once.initialize(shortSound);
    ASSERT_TRUE(once.submit(shortSound, false));
    once.start();
    // The sound lasts about 9 ms (400 / 44,100 s); the deadline keeps a stalled device from
    // hanging the test.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (once.isPlaying() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_FALSE(once.isPlaying());

    std::vector<Voice> voices(12);
    for (int round = 0; round < 300; ++round) {
        // Twelve voices are reused in turn, so from round 12 on destroy meets a voice that may
        // still be playing on the device thread.
        Voice& v = voices[size_t(round) % voices.size()];
        v.destroy();
        if (round % 3 == 2) {
            v.initialize(music);
            ASSERT_TRUE(v.submit(music, round % 2 == 0));
        } else {
            const Qo::SimpleWav& wav = round % 3 ? longSound : shortSound;
            v.initialize(wav);
            ASSERT_TRUE(v.submit(wav, round % 2 == 0));
        }
        v.start();
        v.setVolume(0.25f * float(round % 5));
        // In round 0 this stops voice 5, which has not been initialised yet.
        if (round % 7 == 0)
            voices[size_t(round + 5) % voices.size()].stop();
        if (round % 11 == 0)
            voices[size_t(round + 3) % voices.size()].pause();
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    Mixer::checkOutput();
    EXPECT_TRUE(log.lines.empty());
    Mixer::shutdown(); // the device closes before the sounds and voices go
}

} // namespace
