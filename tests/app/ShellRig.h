#pragma once

// The application shell's test rig: recording stand-ins for every seam writing into one call
// log, an injected uptime clock, the display manager on the recording GL fake, and a clean
// game flow and main queue around each test. The telemetry seam is the game's: the events its
// calls raise (session begin and end, frame-rate reports) are heard into the same log.

#include "App/Application.h"
#include "App/DisplayManager.h"
#include "App/GameFlow.h"
#include "App/MainQueue.h"
#include "App/ShellSeams.h"
#include "Events/TelemetrySeams.h"

#include "Qo/FontManager.h"
#include "Qo/GraphicsContext.h"
#include "Qo/Time.h"

#include "support/gl/GlRecorder.h"
#include "support/gl/NullView.h"

#include "online/MetricEventsFixture.h"

#include <cstdio>
#include <string>
#include <vector>

namespace shelltest {

using Log = std::vector<std::string>;

inline std::string num(float v) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", double(v));
    return text;
}
inline std::string str(const Qo::PureString& s) {
    return std::string(s.getText() ? s.getText() : "", size_t(s.getLength()));
}

// The game's telemetry seam, with the schema's start-up, the language state and the advertising
// identifier recorded instead.
struct RecTelemetry : GameTelemetrySeam {
    Log& log;
    explicit RecTelemetry(Log& l) : log(l) {}
    void initTelemetry() override { log.push_back("initTelemetry"); }
    void setLanguageState(const Qo::PureString& c) override { log.push_back("languageState " + str(c)); }
    void setSystemIds(const Qo::PureString& id) override { log.push_back("systemIds " + str(id)); }
};
// The game's events the telemetry calls raise, into the log while they are delivered: the
// session's begin and end, and the frame-rate reports of a window shorter than any frame (one a
// step, its average the step's rate).
struct HeardEvents {
    onlinetest::FrameRateWindow window{0.001f};
    onlinetest::Heard begins{cSessionBeginEvent::s_ClassRTI};
    onlinetest::Heard ends{cSessionEndEvent::s_ClassRTI};
    onlinetest::Heard rates{cFPSStatEvent::s_ClassRTI};
    explicit HeardEvents(Log& log) {
        begins.look = [&log](void*) { log.push_back("sessionBegin"); };
        ends.look = [&log](void*) { log.push_back("sessionEnd"); };
        rates.look = [&log](void* e) {
            log.push_back("fps " + num(static_cast<cFPSStatEvent*>(e)->m_AverageFPS));
        };
    }
};
struct RecText : Seams::Text {
    Log& log;
    bool quitInLocalScores = false;
    explicit RecText(Log& l) : log(l) {}
    void stringBuffersInit() override { log.push_back("stringBuffersInit"); }
    void appletInit() override { log.push_back("appletInit"); }
    void appletShowCursor() override { log.push_back("showCursor"); }
    void localScoresInit() override {
        log.push_back("localScoresInit");
        if (quitInLocalScores)
            gameFlow.quit();
    }
    void setGameDataPath(const Qo::PureString& p) override { log.push_back("gameDataPath " + str(p)); }
    void setLanguage(const Qo::PureString& c) override { log.push_back("language " + str(c)); }
    void createStringTables() override { log.push_back("stringTables"); }
};
struct RecController : Seams::Controller {
    Log& log;
    explicit RecController(Log& l) : log(l) {}
    void initializeGamepads() override {
        log.push_back(Qo::fontManager.initialised ? "gamepads fonts" : "gamepads");
    }
    void process(float h) override { log.push_back("controller " + num(h)); }
    void firstPlayerReadsGamepad0() override { log.push_back("player0Gamepad0"); }
};
struct RecTableRuntime : Seams::TableRuntime {
    Log& log;
    explicit RecTableRuntime(Log& l) : log(l) {}
    // The font manager is made between the gamepads and this.
    void createInterface() override {
        log.push_back(Qo::fontManager.initialised ? "tableInterface fonts" : "tableInterface");
    }
};
struct RecGui : Seams::Gui {
    Log& log;
    explicit RecGui(Log& l) : log(l) {}
    void initScriptVM() override { log.push_back("scriptVM"); }
    void initializeClassRegistry() override { log.push_back("classRegistry"); }
    void initialize() override { log.push_back("gui"); }
    void setFrameTime(float dt) override { log.push_back("guiFrameTime " + num(dt)); }
    void setJapaneseLineBreaking() override { log.push_back("japaneseLineBreaking"); }
};
struct RecSound : Seams::Sound {
    Log& log;
    explicit RecSound(Log& l) : log(l) {}
    void initialize(int v, int a, int b) override {
        log.push_back("sfx " + std::to_string(v) + " " + std::to_string(a) + " " + std::to_string(b));
    }
    void addSearchPath(const Qo::PureString& p) override { log.push_back("soundPath " + str(p)); }
    void setMusicFactor(float t, float r) override { log.push_back("musicFactor " + num(t) + " " + num(r)); }
    void process(float dt) override { log.push_back("sfxProcess " + num(dt)); }
};
struct RecGuiFrame : Seams::GuiFrame {
    Log& log;
    GameFlowObject* (*make)() = nullptr; // the first screen; null: none
    int created = 0;
    explicit RecGuiFrame(Log& l) : log(l) {}
    void initializeSounds() override { log.push_back("guiSounds"); }
    GameFlowObject* createFirstScreen() override {
        ++created;
        log.push_back("firstScreen");
        return make ? make() : nullptr;
    }
};
struct RecGlue : Seams::GameGlue {
    Log& log;
    explicit RecGlue(Log& l) : log(l) {}
    void initGameConfig() override { log.push_back("gameObjectConfig"); }
    void skinInitialize() override { log.push_back("skinInitialize"); }
    void skinProcess(float h) override { log.push_back("skin " + num(h)); }
    void onGameDataLoaded() override { log.push_back("gameDataLoaded"); }
};
struct RecOnline : Seams::Online {
    Log& log;
    explicit RecOnline(Log& l) : log(l) {}
    void netInit() override { log.push_back("netInit"); }
    void netUpdate() override { log.push_back("net"); }
    void rankingInit() override { log.push_back("rankingInit"); }
    void rankingDestroy() override { log.push_back("rankingDestroy"); }
};
struct RecCatalogue : Seams::Catalogue {
    Log& log;
    explicit RecCatalogue(Log& l) : log(l) {}
    void storeInit() override { log.push_back("storeInit"); }
    void init() override { log.push_back("catalogueInit"); }
    void update(float dt) override { log.push_back("catalogue " + num(dt)); }
    void importableInit() override { log.push_back("importableInit"); }
};
struct RecPlayerData : Seams::PlayerData {
    Log& log;
    bool initialised = false;
    bool loaded = true;
    explicit RecPlayerData(Log& l) : log(l) {}
    void resetScreenOrientation() override { log.push_back("resetScreenOrientation"); }
    void gameConfigInit() override { log.push_back("gameConfig"); }
    void initializeTableInfo() override { log.push_back("tableInfo"); }
    void refreshFsTableInfo() override { log.push_back("refreshTableInfo"); }
    void tableListInit() override { log.push_back("tableListInit"); }
    void tableListUpdate() override { log.push_back("tableList"); }
    bool profileInitialised() override { return initialised; }
    void profileInit() override { log.push_back("profileInit"); }
    bool profileLoaded() override { return loaded; }
    void profileProcess(float dt) override { log.push_back("profile " + num(dt)); }
    void profileWriteNow() override { log.push_back("profileWriteNow"); }
};

// Uptime readings the tests set, in seconds.
inline double& fakeUptimeSeconds() {
    static double seconds = 0;
    return seconds;
}
inline int64_t fakeUptime() {
    return int64_t(fakeUptimeSeconds() * double(Qo::bigTimeUnitsPerSecond));
}

inline Qo::GlView* nullView(Qo::Display& display) {
    return new qotest::NullView(&display);
}

// A flow object that does nothing.
struct Inert : GameFlowObject {
    int addTo(Qo::LoadRepository&) override { return 0; }
    void initialize(Qo::UploadRepository&) override {}
    void postInitialize() override {}
    void destroy() override {}
    void process(float) override {}
    void render() override {}
};

// Everything a shell test touches, installed for its lifetime.
struct Rig {
    Log log;
    RecTelemetry telemetry{log};
    HeardEvents heard{log};
    // What the analytics stream sends (the metric system's listeners among it).
    onlinetest::RecordingAnalyticsClient analytics;
    RecText text{log};
    RecController controller{log};
    RecTableRuntime tableRuntime{log};
    RecGui gui{log};
    RecSound sound{log};
    RecGuiFrame guiFrame{log};
    RecGlue glue{log};
    RecOnline online{log};
    RecCatalogue catalogue{log};
    RecPlayerData playerData{log};
    Seams::Platform platform;
    qotest::GlRecorder gl;

    Rig() {
        Seams::current = Seams::All{&telemetry, &text, &controller, &tableRuntime, &gui,        &sound,
                                    &guiFrame,  &glue, &online,     &catalogue,    &playerData, &platform};
        fakeUptimeSeconds() = 1000;
        Qo::BigTime::setUptimeSource(&fakeUptime);
        displayManager.viewMaker = &nullView;
        displayManager.reinitializeFlow =
            Qo::Delegate<void()>::create<GameFlow, &GameFlow::reinitialize>(gameFlow);
        displayManager.onResolutionChanged =
            Qo::Delegate<void()>::create<GameFlow, &GameFlow::onResolutionChanged>(gameFlow);
    }
    ~Rig() {
        // The global flow ends every test idle, its quit flag clear, on an inert object.
        while (gameFlow.isChanging())
            gameFlow.process(0.01f);
        if (gameFlow.currentObject()) {
            gameFlow.changeTo(new Inert);
            while (gameFlow.isChanging())
                gameFlow.process(0.01f);
        }
        gameFlow.quitFlag = 0;
        // Nothing on a context outlives the test (the engine's repositories go first at exit).
        Qo::fontManager.release();
        displayManager.destroy();
        mainQueue.drain();
        Qo::BigTime::setUptimeSource(nullptr);
        Seams::reset();
        oriChanged = 0;
        // The listeners the metric system's start read go with the test.
        gMetricSystem.ReleaseListeners();
    }
    // The display manager's context on the recording fake.
    void initializeDisplay(int width = 320, int height = 240) {
        Qo::fontManager.release(); // its atlas leaves the context before it goes
        displayManager.initialize(width, height);
        gameFlow.initialize();
    }
    // The entries of the log that start with the prefix.
    std::vector<std::string> only(const std::string& prefix) const {
        std::vector<std::string> out;
        for (const std::string& entry : log)
            if (entry.compare(0, prefix.size(), prefix) == 0)
                out.push_back(entry);
        return out;
    }
};

} // namespace shelltest
