#pragma once

// The game program inside the test: the demo table's game data written into a temporary
// folder (which is also the player's home), the program's own wiring, start-up and main
// loop, the table started by name; one Qo::step of 1/60 s per frame on the recording GL
// fake, the keys as the device's pad, the null audio output pulled 735 frames a tick, the
// uptime (and so the table's seed) fixed. Frames count from 1, as the run command's key
// script counts them. The table starts in single play, or as a hot-seat game of 2 to 4.

#include "App/Applet.h"
#include "App/Application.h"
#include "App/DisplayManager.h"
#include "App/Driver.h"
#include "App/GameFlow.h"
#include "App/GameObject.h"
#include "App/InitAppObject.h"
#include "App/KeyPad.h"
#include "App/NetworkStatus.h"
#include "App/ShellSeams.h"
#include "App/UserProfileSeams.h"
#include "Events/TelemetrySeams.h"
#include "Network/OnlineSeams.h"
#include "PlatformLib/GameServer.h"
#include "PlatformLib/Process.h"
#include "Qo/FontManager.h"
#include "Qo/Gamepad.h"
#include "Qo/System.h"
#include "Qo/Time.h"
#include "Qo/XAudio.h"
#include "Sound/SfxManager.h"
#include "ZIvozo/MOK/GLTable.h"
#include "ZIvozo/MOK/GameFlowObject_Table.h"
#include "ZIvozo/MOK/GameProgram.h"
#include "ZIvozo/MOK/HotSeatMetaGame.h"
#include "demo/DemoTable.h"
#include "support/gl/GlRecorder.h"
#include "support/gl/NullView.h"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace acceptance {

namespace fs = std::filesystem;

inline int64_t fixedUptime() {
    return int64_t(0x1234) << 32 | 0x00ABCDEF;
}

// The players of the table the rig starts by name: 1 is single play, as the program's own
// start does; 2 to 4 a hot-seat game, as the menus start one.
inline int& startPlayers() {
    static int players = 1;
    return players;
}
inline GameFlowObject* hotSeatFlow(TableInfo& info) {
    auto* flow = new GameFlowObject_Table;
    if (!flow->setMetaInfo(info, startPlayers(), Qo::PureString("table.qom"), Qo::PureString("score.qom"))) {
        delete flow;
        return nullptr;
    }
    flow->setMetaGame(new cHotSeatMetaGame(flow->GetTableSlot()));
    return flow;
}

struct QuietProbe : ReachabilityProbe {
    void test(NetworkStatus&) override {}
};

class GameRig {
public:
    static constexpr float dt = 1.0f / 60;
    static constexpr int audioFramesPerTick = 735;

    // `home`: the player's folder (game data under "data/"); kept when `fresh` is false so
    // that a second rig reads what the first one left.
    explicit GameRig(const fs::path& home, bool fresh = true) : m_home(home) {
        if (fresh) {
            fs::remove_all(home);
            fs::create_directories(home / "data");
            qotest::DemoTable demo = qotest::DemoTable::playable();
            demo.write((home / "data").string());
        }
        for (const char* variable : {"HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_DATA_HOME"})
            setenv(variable, home.c_str(), 1);
    }
    ~GameRig() { stop(); }

    // Starts the program on the demo table; false when the table does not become current
    // within `seconds` (the flow loads it on its loader thread). Frames count from the
    // table's first frame on.
    bool start(double seconds = 120, int players = 1) {
        // As the program's entry starts the engine (the program's folder stays unset: every
        // path the rig gives is absolute).
        Qo::initializeSystem(0, nullptr);
        Qo::BigTime::setUptimeSource(&fixedUptime);
        installGameProgram();
        // The program's telemetry and online seams, as its entry installs them.
        Seams::current.online = &gameOnlineSeam();
        Seams::current.telemetry = &gameTelemetrySeam();
        ProfileSeams::setTelemetry(&gameProfileTelemetrySeam());
        installOnlineServices();
        startPlayers() = players;
        if (players >= 2)
            linuxTableFlowMaker = &hotSeatFlow;
        keys.onStart = driverStartKey;
        Seams::current.sound = &sfxManager;
        ProfileSeams::setSound(&sfxManager);
        displayManager.viewMaker = [](Qo::Display& display) -> Qo::GlView* {
            return new qotest::NullView(&display);
        };
        linuxDataFolder = Qo::String(Qo::PureString((m_home / "data").c_str()));
        linuxStartTable = Qo::String(tableName.c_str());
        linuxStartFailure = 0;
        m_app = std::make_unique<AppDelegate>(m_probe);
        m_app->windowWidth = 320;
        m_app->windowHeight = 240;
        if (m_app->launch() != 0)
            return false;
        // The mixer's output is the null one this rig pulls.
        m_audio = new Qo::NullAudioOutput;
        sfxManager.initialize(44, 6, 4, m_audio);
        Qo::gamepads[0].padSource = &keys;
        const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (!table() && !gameFlow.changeFailed && linuxStartFailure == 0 &&
               std::chrono::steady_clock::now() < until) {
            step();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        frame = 0;
        return table() != nullptr && linuxStartFailure == 0;
    }
    void stop() {
        if (!m_app)
            return;
        Qo::gamepads[0].padSource = nullptr;
        m_app->willTerminate();
        gameFlow.shutdown();
        Seams::current.playerData->releaseTableInfo();
        Qo::fontManager.release();
        displayManager.destroy();
        displayManager.viewMaker = nullptr;
        m_app.reset();
        // The program makes its game object once and keeps it to the end; a rig that follows
        // in the same process makes its own.
        delete gApplet.game;
        gApplet.game = nullptr;
        sfxManager.shutdown();
        Qo::Xbox360_::XAudio::shutdown();
        m_audio = nullptr;
        Seams::reset();
        ProfileSeams::setTelemetry(nullptr);
        // The root's connection goes with this rig; a rig that follows makes its own.
        PlatformLib::GameServer::Reset();
        PlatformLib::gProcessManager.Reset();
        Qo::BigTime::setUptimeSource(nullptr);
        linuxStartTable = Qo::String();
        linuxDataFolder = Qo::String();
        Qo::shutdownSystem();
    }

    // One frame: the keys, one tick, the audio the tick made.
    void step() {
        ++frame;
        keys.beginFrame(Qo::gamepads[0].stableOrientation);
        Qo::step(dt);
        keys.endFrame();
        if (m_audio)
            m_audio->pull(m_samples, audioFramesPerTick);
        gl.clear();
    }

    GameFlowObject_Table* flow() const {
        return dynamic_cast<GameFlowObject_Table*>(gameFlow.currentObject());
    }
    GLTable* table() const {
        GameFlowObject_Table* f = flow();
        return f ? f->GetTable() : nullptr;
    }
    const fs::path& home() const { return m_home; }

    qotest::GlRecorder gl;
    KeyPad keys;
    // The installed table start() plays (a rig made with `fresh` false finds its data as the
    // caller left it).
    std::string tableName = "demo";
    long frame = 0;

private:
    fs::path m_home;
    QuietProbe m_probe;
    std::unique_ptr<AppDelegate> m_app;
    Qo::NullAudioOutput* m_audio = nullptr;
    short m_samples[audioFramesPerTick * 2] = {};
};

} // namespace acceptance
