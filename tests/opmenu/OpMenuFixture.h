#pragma once

// The operator-menu suite's table: the demo table with its "opmenu" logic run by a real
// GLTable (no service doubles), the fake host interface holding the demo's menu texts, a
// scripted controller node, counting sounds and golden frames.
//
//     OpMenuTest: Open(); Press(enterBit); Page("menu_blink_on");

#include "App/Controller.h"
#include "DotMatrix/dotmatrix_device.h"
#include "PhysicsDescriptors/SampleBase.h"
#include "ZIvozo/MOK/GLTable.h"
#include "ZIvozo/MOK/OperatorMenu/FocusRouting.h"
#include "ZIvozo/MOK/OperatorMenu/GUIMessage.h"
#include "ZIvozo/MOK/OperatorMenu/OperatorMenu.h"
#include "demo/DemoTableHost.h"
#include "glcore/support/FakeGLInterface.h"
#include "glcore/support/LogicHarness.h"
#include "glcore/support/SnippetLoader.h"
#include "online/ServedTelemetry.h"
#include "support/ModelFixture.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace omtest {

// A sound that counts its plays (by id, in one log) and starts nothing.
class CountingSample : public SampleBase {
    GL_DECLARE_TARGET(CountingSample)
public:
    SfxInstance Play() override;
    static std::vector<std::string>& Log();
};

constexpr unsigned enterBit = 1;
constexpr unsigned backBit = 2;
constexpr unsigned leftBit = 0x40;
constexpr unsigned upBit = 0x80;
constexpr unsigned rightBit = 0x20;
constexpr unsigned downBit = 0x10;

class OpMenuTest : public qotest::ModelFixture {
protected:
    static constexpr float dt = 1.0f / 60;

    void SetUp() override;
    void TearDown() override;

    // Loads the demo table with the "physics" and "opmenu" fragments, extended by the
    // function when one is given.
    void Start(const std::function<void(qotest::DemoLogic&)>& extend = nullptr);
    // Start, then the table opens its menu the way the debug interface does.
    void Open();

    // One frame with the buttons that went down in it and the stick's x.
    void Frame(unsigned pressed = 0, float x = 0.0f);
    void Frames(int n) {
        for (int i = 0; i < n; ++i)
            Frame();
    }
    void Press(unsigned bits) { Frame(bits); }

    OperatorMenu& Menu() {
        return *dynamic_cast<OperatorMenu*>(table->GetSingleton(GLStr::Ref("OperatorMenu"), false));
    }
    template <class T> T* Find(const std::string& key) { return gltest::Find<T>(*table, key); }
    GUIParent* Focused() { return Menu().focus; }
    GUIParent* Node(const std::string& key) { return Find<GUIParent>(key); }
    // The sounds played since the last call ("om_snd_enter", ...).
    std::vector<std::string> Sounds();
    // The probe lines since the last call ("om.needAnExit", ...).
    std::vector<std::string> Signals();
    ::testing::AssertionResult Page(const std::string& name);
    DotMatrixDevice& Device() { return table->GetPlayTable()->dotMatrixDevice; }
    int FirstLitColumn();
    // A display record over the menu, as Process builds it.
    GUIDisplay Display(bool blinkOn = true) {
        GUIDisplay d;
        d.menu = &Menu();
        d.blinkOn = blinkOn;
        return d;
    }

    // Server-tuned parameters for the table logic: the telemetry service signed in to a loopback
    // server that configures it with these game parameter lines. Brought up before Start (the
    // table reads them when it starts); it goes down after the table.
    void Serve(const std::string& game) { served = onlinetest::serveParameters(game); }

    gltest::FakeGLInterface host;
    std::unique_ptr<gltest::ScopedGLInterface> installed;
    std::unique_ptr<qotest::DemoTableHost> demo;
    std::unique_ptr<GLTable> table;
    std::unique_ptr<onlinetest::ServedParameters> served;
    Controller::Node savedNode;
    // The demo fragments Start composes.
    std::vector<std::string> fragments = {"physics", "opmenu"};
    // The multiplayer mode the table is made with.
    int multiplayerMode = 0;
};

} // namespace omtest
