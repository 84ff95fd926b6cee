#pragma once

// Message-box rig: a recording layer that publishes the message-box handler-interface (its
// IsVisible scripted by the test), the process manager on a test clock with a fixed tick, a
// fresh set of channels and a small string table.

#include "KEL_GUI/MsgBox/GUIDefaultMsgBox.h"
#include "KEL_GUI/MsgBox/GUIMsgBoxHandler.h"
#include "KEL_GUI/MsgBox/GUIMsgBoxLayer.h"

#include "App/StringTable.h"
#include "GUI/GUI.h"
#include "gui/support/InputFixtures.h"
#include "gui/support/RTITestClasses.h"
#include "gui/support/RecordingHost.h"

#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

namespace msgboxtest {

using qotest::Utf8;

// Shows one box at a time like the real layer: visible from activation until the test lets
// the box go (Gone), or at once on deactivation when autoGone is set.
class MsgBoxLayer : public qotest::RecordingLayer, public cGUIDefaultMsgBoxHandlerInterface {
public:
    QO_GUI_LAYER_RTI(MsgBoxLayer)
    cClassRTIBase* GetClass() const override { return &s_ClassRTI; }
    template <class D> static void InitClass(cClassRTIBase* record, D* p) {
        tChildRTIClass::AddParent<GUI::cGUILayer>(record, p);
        tChildRTIClass::AddInterfaceOf<cGUIDefaultMsgBoxHandlerInterface>(record, p);
    }
    using qotest::RecordingLayer::RecordingLayer;

    PlatformLib::RCOReference<cGUIMsgBoxInstance> shown;
    bool visible = false;
    bool autoGone = false;

    void ActivateInstance(cGUIMsgBoxInstance* instance) override {
        Note("activate " + Utf8(instance->m_Text));
        shown = instance;
        visible = true;
    }
    void DeactivateInstance(cGUIMsgBoxInstance* instance) override {
        if (instance != shown.Get())
            return;
        Note("deactivate " + Utf8(instance->m_Text));
        if (autoGone)
            Gone();
    }
    bool IsVisible() override { return visible; }

    // The player answers; the box then animates out until Gone.
    void Answer(int result) {
        shown->m_Result = int8_t(result);
        Note("answer " + std::to_string(result));
    }
    void Gone() {
        visible = false;
        shown = nullptr;
    }
};
inline QO_GUI_LAYER_RTI_DEFINE(MsgBoxLayer, "cTestMsgBoxLayer");

inline int64_t g_clock = 0;
inline Qo::BigTime Clock() {
    return Qo::BigTime(g_clock);
}

struct MsgBoxRig {
    // The GUI root of the rig, unless the test runs one itself.
    std::unique_ptr<qotest::GUIScope> scope;
    qotest::RecordingHost* host = nullptr;
    qotest::CallLog log;
    MsgBoxLayer* layer;
    StringTable strings;
    StringTable* previousStrings;
    double dt = 0.1;

    // Without the recording layer the test adds the layer it wants; without its own GUI root
    // the test's host (installed before) serves.
    explicit MsgBoxRig(bool recordingLayer = true, bool ownGui = true) {
        if (ownGui)
            scope = std::make_unique<qotest::GUIScope>(new qotest::RecordingHost, false);
        host = static_cast<qotest::RecordingHost*>(GUI::gGUI.m_Host);
        qotest::initializeRTIOnce();
        PlatformLib::gProcessManager.Reset();
        g_clock = 0;
        PlatformLib::gProcessManager.SetClock(&Clock);
        cGUIMsgBoxHandler::Get()->Reset();
        layer = recordingLayer ? new MsgBoxLayer("Boxes", 10, &log) : nullptr;
        if (layer)
            GUI::gGUI.AddGUILayer(layer);
        addTexts({"YES=Yes", "GUI_NO=No", "WAIT=Wait %n %n %n %n", "LOADING=Loading %n%"});
        previousStrings = StringTable::sInstance;
        StringTable::sInstance = &strings;
        Tick(); // the channels reach their working state
        Tick();
    }
    ~MsgBoxRig() {
        StringTable::sInstance = previousStrings;
        cGUIMsgBoxHandler::Get()->Reset();
        PlatformLib::gProcessManager.Reset();
        PlatformLib::gProcessManager.SetClock(nullptr);
    }

    // Texts "KEY=text", or "KEY" standing for its own text, added to the rig's table.
    void addTexts(std::initializer_list<const char*> texts) { qotest::AddTexts(strings, texts); }

    void Tick() {
        g_clock += int64_t(dt * double(Qo::bigTimeUnitsPerSecond));
        PlatformLib::gProcessManager.Update();
    }
    void Ticks(int n) {
        for (int i = 0; i < n; ++i)
            Tick();
    }

    static PlatformLib::RCOReference<cGUIMsgBoxInstance> Box(const char* name, int priority, int flags = 0) {
        PlatformLib::RCOReference<cGUIMsgBoxInstance> box(new cGUIDefaultMsgBoxInstance());
        box->m_Text.set(name, int(std::string(name).size()));
        box->m_Priority = int8_t(priority);
        box->m_Flags = uint8_t(flags);
        return box;
    }
    cGUIMsgBoxHandler& Handler() { return *cGUIMsgBoxHandler::Get(); }
    // The text of the box the recording layer shows; empty when none.
    std::string ShownText() const { return layer && layer->shown.Get() ? Utf8(layer->shown->m_Text) : ""; }

    // N frames of a drawn box layer on the rig's clock, as the program runs them.
    void Frames(cGUIMsgBoxLayer& shown, int n) {
        for (int i = 0; i < n; ++i) {
            GUI::gGUI.m_FrameTime = float(dt);
            shown.Process(float(dt));
            shown.PreRender();
            Tick();
        }
    }
};

} // namespace msgboxtest
