#pragma once

// The demo-table host's steps for the table flow object, the life cycle the flow manager runs
// for the object it makes current: `create` makes the flow object for the scanned table (game
// type, "table.qom" and "score.qom"), lets the caller set it up around setMetaInfo, and adds
// its files to the load repository; `initialize` initialises it; `afterUpload` sends the dot
// matrices to the host's context, then upload and postInitialize; `teardown` is
// DestroyTableFlow. The host drives the flow's frames (host.flow is set). TableFlowGlobals
// sets what a flow with the game's own services runs on.

#include "App/Controller.h"
#include "App/DisplayManager.h"
#include "App/ShellSeams.h"
#include "PlatformLib/Process.h"
#include "Qo/MaterialManager.h"
#include "Qo/TypeRegistry.h"
#include "Qo/XAudio.h"
#include "Sound/SfxManager.h"
#include "ZIvozo/MOK/GameFlowObject_Table.h"
#include "demo/DemoGui.h"
#include "demo/DemoTableHost.h"

#include <functional>
#include <memory>

namespace moktest {

struct TableFlowSetUp {
    int gameType = 0;
    // The logic hosts' service doubles (null: the game's own services).
    MOKServiceResolver* resolver = nullptr;
    // Before setMetaInfo, after it, and after addTo (the tables exist then).
    std::function<void(GameFlowObject_Table&, TableInfo&)> beforeMetaInfo;
    std::function<void(GameFlowObject_Table&)> afterMetaInfo;
    std::function<void(GameFlowObject_Table&)> afterAddTo;
};

// A beforeMetaInfo that switches the table's trophies off (every system achievement id -1), so no
// offline trophy notice holds the table.
inline void WithoutTrophies(GameFlowObject_Table&, TableInfo& info) {
    for (int& id : info.systemAchievements)
        id = -1;
}

// As the flow manager leaves a current object: removeFrom, its GPU resources off the context,
// destroy, delete. Nothing without a flow object.
inline void DestroyTableFlow(qotest::DemoTableHost& host, GameFlowObject_Table*& flow) {
    if (!flow)
        return;
    flow->removeFrom();
    host.uploads().removeFrom(-1);
    flow->destroy();
    delete flow;
    flow = nullptr;
    host.flow = nullptr;
}

// The globals a table flow runs on, set while the object lives (make it before the host and
// let it go after): the types, the GUI seam, the sound manager on a null output that the
// caller pulls, the first controller node. Its end puts them back.
struct TableFlowGlobals {
    qotest::DemoGui gui;
    TableFlowGlobals() {
        Qo::TypeInfo::update();
        Seams::current.gui = &gui;
        sfxManager.initialize(44, 6, 4, new Qo::NullAudioOutput);
        sfxManager.setDisabled(false);
        for (int type = 0; type < 3; ++type)
            sfxManager.setVolume(type, 1.0f);
        controller.firstNode = &controller.nodes[0];
    }
    ~TableFlowGlobals() {
        displayManager.graphicsContext = nullptr;
        sfxManager.shutdown();
        sfxManager.setDisabled(true);
        Qo::Xbox360_::XAudio::shutdown();
        Seams::reset();
        PlatformLib::gProcessManager.Reset();
        Qo::materialRepository.shutdown();
    }
    TableFlowGlobals(const TableFlowGlobals&) = delete;
    TableFlowGlobals& operator=(const TableFlowGlobals&) = delete;
};

inline void InstallTableFlowSteps(qotest::DemoTableHost& host, GameFlowObject_Table*& flow,
                                  TableFlowSetUp setUp = TableFlowSetUp()) {
    host.steps.create = [&host, &flow, setUp](TableInfo& info) {
        flow = new GameFlowObject_Table;
        flow->resolver = setUp.resolver;
        if (setUp.beforeMetaInfo)
            setUp.beforeMetaInfo(*flow, info);
        flow->setMetaInfo(info, setUp.gameType, Qo::PureString("table.qom"), Qo::PureString("score.qom"));
        if (setUp.afterMetaInfo)
            setUp.afterMetaInfo(*flow);
        host.flow = flow;
        const bool added = flow->addTo(host.loads()) == 0;
        if (setUp.afterAddTo)
            setUp.afterAddTo(*flow);
        return added;
    };
    host.steps.initialize = [&host, &flow] {
        flow->initialize(host.uploads());
        return true;
    };
    host.steps.afterUpload = [&host, &flow] {
        displayManager.graphicsContext = host.context();
        flow->upload();
        flow->postInitialize();
        return true;
    };
    host.steps.teardown = [&host, &flow] { DestroyTableFlow(host, flow); };
}

// The demo table with a game (physics, the display's messages and channels, scoring, the balls
// and the game's rules) on the recording GL fake, its steps those of the table flow object with
// the trophies off; the caller starts it.
inline std::unique_ptr<qotest::DemoTableHost> GameTableUnderFlow(GameFlowObject_Table*& flow,
                                                                 int gameType = 0) {
    qotest::DemoTable demo;
    demo.logic =
        qotest::DemoTable::logicOf({"physics", "dmd_messages", "dmd_channels", "scoring", "balls", "game"});
    auto host = std::make_unique<qotest::DemoTableHost>(demo, qotest::DemoTableHost::Gpu::Recorded);
    TableFlowSetUp setUp;
    setUp.gameType = gameType;
    setUp.beforeMetaInfo = WithoutTrophies;
    InstallTableFlowSteps(*host, flow, setUp);
    return host;
}

} // namespace moktest
