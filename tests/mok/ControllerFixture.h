#pragma once

// The demo table's "controller" logic run by a real GLTable with its own GLController: the
// device controller's current node is the scripted input, HarnessProbe objects record the
// interfaces' signals (one probe per signal, named after it), and each frame runs the
// table's pre- and post-processing.

#include "App/Controller.h"
#include "ZIvozo/MOK/GLController.h"
#include "ZIvozo/MOK/GLControllerInterface.h"
#include "demo/DemoLogic.h"
#include "mok/HostFixture.h"

#include <string>
#include <vector>

namespace moktest {

// Every double except the controller: the table makes its own.
struct OwnControllerDoubles : Doubles {
    void Resolve(GLTable& table, MOKServices& s) override {
        Doubles::Resolve(table, s);
        s.controller = nullptr;
    }
};

// The table's own controller, ball manager, score board and arcade effects.
struct OwnGameDoubles : OwnControllerDoubles {
    void Resolve(GLTable& table, MOKServices& s) override {
        OwnControllerDoubles::Resolve(table, s);
        s.ballManager = nullptr;
        s.scoreBoard = nullptr;
        s.arcadeFX = nullptr;
    }
};

class ControllerTest : public ::testing::Test {
protected:
    qotest::TempDir dir;
    Qo::FileSystem_General fs;
    qotest::PackageManagerScope packages;
    qotest::GlobalFileSystemScope global{fs};
    LogLevelScope levels;
    gltest::FakeGLInterface host;
    gltest::ScopedGLInterface installed{host};
    TableInfo info;
    OwnControllerDoubles doubles;
    MOKTweaks tweaks;
    std::unique_ptr<GLTable> table;
    Controller::Node savedNode;
    qotest::DemoLogic logic;
    static constexpr float dt = 1.0f / 60;

    void SetUp() override {
        fs.setNMaxOpenedFiles(16);
        fs.setRootPath(Qo::PureString((dir.path() + "/").c_str()));
        info.contextId = contextId;
        info.version = 1;
        info.appVersion = 30;
        savedNode = *controller.firstNode;
        ClearNode();
        gltest::HarnessProbe::Log().clear();
        logic = qotest::composeDemoLogic({"controller"});
    }
    void TearDown() override {
        table.reset();
        *controller.firstNode = savedNode;
    }
    static void ClearNode() {
        Controller::Node& n = *controller.firstNode;
        n.clearOutput();
        n.x0 = n.y0 = n.x1 = n.y1 = 0.0f;
    }
    static Controller::Node& Node() { return *controller.firstNode; }

    // A probe for the signal of the object (replacing the fragment's connection).
    void Probe(const std::string& key, const std::string& signal, const std::string& slot = "void") {
        const std::string probe = key + "_" + signal;
        logic.object(probe, "HarnessProbe", key + "." + signal);
        logic.connect(key, signal, probe, slot);
    }
    // Probes for every flipper signal of one side.
    void ProbeSide(const std::string& key, const std::string& side) {
        Probe(key, side + "Pressed");
        Probe(key, side + "JustPressed");
        Probe(key, side + "JustReleased");
        Probe(key, side + "PressureChanged", "float");
    }
    void ProbeLaunch(const std::string& key) {
        Probe(key, "launchPressureChanged", "float");
        Probe(key, "launchDetected");
    }
    GLTable& Start() {
        qotest::writeTreeFile(dir, "game/GL/1/skeleton_00.py", logic.script());
        table = std::make_unique<GLTable>(&info, 0, tweaks, 20, 2, 1, &doubles);
        table->Initialize();
        gltest::HarnessProbe::Log().clear();
        return *table;
    }
    GLController& Ctrl() { return *table->GetController(); }
    template <class T = GLControllerInterfaceBase> T& Object(const std::string& key) {
        T* object = gltest::Find<T>(*table, key);
        EXPECT_NE(object, nullptr) << key;
        return *object;
    }
    void Frame() {
        table->PreProcess(dt);
        table->PostProcess(dt, true);
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i)
            Frame();
    }
    // The probe lines since the last call.
    std::vector<std::string> Trace() {
        std::vector<std::string> lines = gltest::HarnessProbe::LogLines();
        gltest::HarnessProbe::Log().clear();
        return lines;
    }
};

} // namespace moktest
