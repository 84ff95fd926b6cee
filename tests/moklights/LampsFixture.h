#pragma once

// The demo table's model loaded into a table, and a table-logic engine that plays the lamps'
// host (the table and an all-lamps registry) with the demo's "lamps" logic read and
// initialised as the table host does it (the registry's first step after the engine's, the
// base layer after the reset). Frames step the table's processable list; a lamp is read
// through its material's brightness parameter.

#include "App/Applet.h"
#include "App/TableInfo.h"
#include "Qo/EffectMaterial.h"
#include "Qo/Loadable.h"
#include "Qo/MaterialManager.h"
#include "Qo/Space.h"
#include "Qo/UploadRepository.h"
#include "Table/Table.h"
#include "Table/TableLog.h"
#include "ZIvozo/MOK/Lights/ButtonLamps.h"
#include "ZIvozo/MOK/Lights/LampHandler.h"
#include "ZIvozo/MOK/Lights/Lamps.h"
#include "ZIvozo/MOK/Lights/LightControllers.h"
#include "ZIvozo/MOK/Lights/LightPrograms.h"
#include "demo/DemoLogic.h"
#include "demo/DemoTable.h"
#include "glcore/support/FakeGLInterface.h"
#include "glcore/support/LogicHarness.h"
#include "glcore/support/SaveHarness.h"
#include "glcore/support/SnippetLoader.h"
#include "support/FileSystemSupport.h"
#include "support/LogLines.h"
#include "support/ModelFixture.h"
#include "support/RecordingOutputStream.h"
#include "support/TestSupport.h"
#include "table/TableDoubles.h"

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace lamptest {

class LampEngine : public gltest::TestEngine, public LampHost {
public:
    explicit LampEngine(int logicVersion = 20) : gltest::TestEngine(logicVersion) {}
    Table* table = nullptr;
    AllLightController all;
    Table* GetLampTable() override { return table; }
    AllLightController* GetAllLightController() override { return &all; }
};

class LampsTest : public qotest::ModelFixture {
protected:
    qotest::TempDir dir;
    qotest::PackageManagerScope packages;
    qotest::DemoTable demo;
    TableInfo info;
    tabletest::RecordingGui gui;
    tabletest::RecordingSound sound;
    Qo::LoadRepository loads;
    Qo::UploadRepository uploads;
    gltest::FakeGLInterface host;
    gltest::ScopedGLInterface installed{host};
    std::unique_ptr<tabletest::TestTable> table;
    std::unique_ptr<LampEngine> engine;
    std::vector<std::string> initLog;
    // The logic version of the table ("diridVersion=").
    int logicVersion = 20;

    void SetUp() override {
        ModelFixture::SetUp();
        qotest::sizeDefaultFileSystem();
        info.rootPath = Qo::String((dir.path() + "/demo.qop|").c_str());
        info.appVersion = 68;
        gApplet.gameDataPath = Qo::String((dir.path() + "/").c_str());
        gui.path = dir.path() + "/gui.qop|";
        Seams::current.gui = &gui;
        Seams::current.sound = &sound;
        demo.write(dir.path());
        table = std::make_unique<tabletest::TestTable>(&info);
        table->loadRepository = &loads;
        table->uploadRepository = &uploads;
        table->addToLoadRepository(Qo::PureString(qotest::demo::tableModel),
                                   Qo::PureString(qotest::demo::scoreModel));
        ASSERT_TRUE(loads.load_(nullptr, true));

        engine = std::make_unique<LampEngine>(logicVersion);
        engine->table = table.get();
        engine->all.SetEngine(engine.get());
        engine->all.SetTable(table.get());
        {
            qotest::LogLines lines(log_table);
            ASSERT_EQ(gltest::LoadScript(*engine, qotest::composeDemoLogic({"lamps"}).script(),
                                         gltest::SnippetStop::BeforeReset),
                      0);
            initLog = lines.lines;
        }
        engine->all.InitAllCtrl1();
        engine->Reset();
        engine->all.InitAllCtrl2();
    }
    void TearDown() override {
        engine.reset();
        table.reset();
        gApplet.gameDataPath = Qo::String();
        Seams::reset();
        ModelFixture::TearDown();
    }

    template <class T> T* Find(const std::string& key) {
        T* object = gltest::Find<T>(*engine, key);
        EXPECT_NE(object, nullptr) << key;
        return object;
    }
    GLLight* Light(const std::string& key) { return Find<GLLight>(key); }

    // One frame: the table's lamps and controllers in list order, then the logic's light
    // queue.
    void Frame(float dt = 1.0f / 32) {
        for (Processable* p : table->lamps)
            p->process(dt);
        engine->ProcessQueue(GLConstants::queueLightControllers, dt);
    }
    void Frames(int n, float dt = 1.0f / 32) {
        for (int i = 0; i < n; ++i)
            Frame(dt);
    }
    // The value the lamp's material shows.
    static float Shown(GLLight* light) {
        Light1* lamp = light ? light->GetLamp() : nullptr;
        if (!lamp || !lamp->material || lamp->amountParam < 0)
            return -1;
        float value;
        std::memcpy(&value, &lamp->material->parameters[lamp->amountParam].words[0], 4);
        return value;
    }
    static bool Visible(GLLight* light) { return light->GetLamp()->space->visible; }

    // The table state as the table saves it: the lamps and engine controllers, then the
    // logic.
    struct SavedTable {
        std::string lamps;
        std::vector<unsigned char> logic;
    };
    SavedTable SaveTable() {
        qotest::RecordingOutputStream out;
        for (Processable* p : table->lamps)
            p->saveState(out);
        return SavedTable{out.text(), gltest::SaveEngine(*engine)};
    }
    // As the table loads a saved state: reset, the lamps and controllers, then the logic.
    void LoadTable(const SavedTable& saved) {
        engine->Reset();
        engine->all.ResetAll();
        Qo::MemoryInputStream in(saved.lamps.data(), int(saved.lamps.size()));
        for (Processable* p : table->lamps)
            p->loadState(in);
        ASSERT_FALSE(in.hasFailed());
        ASSERT_TRUE(gltest::LoadEngine(*engine, saved.logic));
    }

    // A controller of the lamp's own, at the priority, switched on; the base layer comes
    // back as on the table's first frame (a new controller clears it).
    SimpleLightController* Own(GLLight* light, int priority, const char* name = "test") {
        SimpleLightController* c =
            SingleLightController::GetController(light, light, priority, GLStr::Ref(name));
        AllLightController::SwitchOn(c, true);
        engine->all.InitAllCtrl2();
        return c;
    }
    // A controller over several lamps, made the way a light controller object makes one.
    SimpleLightController* Over(const std::vector<std::string>& keys, int priority = 50) {
        auto* c = new SimpleLightController;
        for (const std::string& key : keys)
            c->lights.add(Light(key)->GetLamp());
        c->priority = priority;
        c->initialize();
        engine->all.AddController(c);
        engine->all.AddProcessable(c);
        return c;
    }
};

} // namespace lamptest
