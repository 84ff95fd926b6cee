#pragma once

// Fixtures of the GUI input, layer and root tests: a recording layer (scripted activity,
// readiness and consumption; every call into one shared log), a recording touch input
// handler and a recording key handler, on the kit's recording host.

#include "GUI/GUIInput.h"
#include "GUI/GUIKeyboardEventHandler.h"
#include "GUI/GUILayer.h"
#include "GUI/GUIParamHolder.h"
#include "GUI/GUITouchInputHandler.h"
#include "Qo/Array.h"
#include "Qo/Ucs2.h"
#include "gui/support/RecordingHost.h"

#include <string>
#include <vector>

namespace qotest {

typedef std::vector<std::string> CallLog;

inline std::string Button(const GUI::sButtonEventData& e) {
    return "b" + std::to_string(e.button) + "/" + std::to_string(e.flags);
}
inline std::string Touch(const GUI::sTouchEventData& e) {
    return "t" + std::to_string(e.type) + " id" + std::to_string(e.id) + " " + std::to_string(e.x) + "," +
           std::to_string(e.y) + (e.flags & GUI::TouchFlag_Secondary ? " s" : "");
}
inline std::string Gesture(const GUI::sGestureData& g) {
    return "g" + std::to_string(g.kind) + " id" + std::to_string(g.id) + " f" + std::to_string(g.flags);
}

// The kit's host, counting the questions for the key-event root.
class CountingHost : public RecordingHost {
public:
    mutable int keyRootQueries = 0;
    GUI::cGUIKeyboardEventDispatcher* GetKeyEventHandlersRoot() const override {
        ++keyRootQueries;
        return keyRoot;
    }
};

// The kit's host, with its scale updates and the orientation hook in a test's call log.
class LoggingHost : public RecordingHost {
public:
    CallLog* shared = nullptr;
    void UpdateVertexToPixelScale() override {
        RecordingHost::UpdateVertexToPixelScale();
        if (shared)
            shared->push_back("host scale");
    }
    void OrientationChanged(int code) {
        if (shared)
            shared->push_back("hook " + std::to_string(code));
    }
    // Installs the orientation hook into the log (the scope empties the hooks at its end).
    void InstallHook() {
        GUI::gGUIHooks.orientationChanged =
            Qo::Delegate<void(int)>::create<LoggingHost, &LoggingHost::OrientationChanged>(*this);
    }
};

// A layer whose answers the test sets and whose every call goes into one log, prefixed
// with the layer's name.
class RecordingLayer : public GUI::cGUILayer {
public:
    QO_GUI_LAYER_RTI(RecordingLayer)
    cClassRTIBase* GetClass() const override { return &s_ClassRTI; }
    template <class D> static void InitClass(cClassRTIBase* record, D* p) {
        tChildRTIClass::AddParent<GUI::cGUILayer>(record, p);
    }

    // Layers made from configuration files log into defaultLog.
    static inline CallLog* defaultLog = nullptr;
    RecordingLayer() : log(defaultLog) {}
    RecordingLayer(const char* name, short priority, CallLog* log)
        : GUI::cGUILayer(Qo::PureString(name)), log(log) {
        m_Priority = priority;
    }

    CallLog* log = nullptr;
    bool active = true, handleInput = true, ready = false;
    bool consumeButtons = false, consumeTouches = false;
    int consumeGestureKind = -1; // gestures of this kind are marked consumed
    bool logGestures = true, logButtons = true, logTouches = true;
    // Called in Process (a layer that removes itself, for example).
    void (*onProcess)(RecordingLayer&) = nullptr;

    void Note(const std::string& call) {
        if (log)
            log->push_back(std::string(GetName().getText(), size_t(GetName().getLength())) + " " + call);
    }
    void Destroy() override { Note("Destroy"); }
    void Initialize(Qo::LoadRepository&, cGraphicsLib*) override { Note("Initialize"); }
    void Upload(Qo::UploadRepository&) override { Note("Upload"); }
    void PostInitialize() override { Note("PostInitialize"); }
    void Process(float) override {
        Note("Process");
        if (onProcess)
            onProcess(*this);
    }
    void PreRender() override { Note("PreRender"); }
    bool IsActive() const override { return active; }
    bool HandleInput() const override { return handleInput; }
    bool OnButtonEvent(GUI::sButtonEventData& e) override {
        if (logButtons)
            Note(Button(e));
        return consumeButtons;
    }
    bool OnTouchEvent(GUI::sTouchEventData& e) override {
        if (logTouches)
            Note(Touch(e));
        return consumeTouches;
    }
    void OnGestureEvent(GUI::sGestureData& g) override {
        if (logGestures)
            Note(Gesture(g));
        if (g.kind == consumeGestureKind)
            g.flags |= GUI::GestureFlag_Consumed;
    }
    void PrepareForOrientationChange() override { Note("Prepare"); }
    bool IsReadyForOrientationChange() const override {
        const_cast<RecordingLayer*>(this)->Note("IsReady");
        return ready;
    }
    void BeReadyForOrientationChangeNow() override {
        Note("BeReadyNow");
        ready = true;
    }
    void ChangeOrientation(int orientation) override {
        Note("ChangeOrientation " + std::to_string(orientation));
    }
    void OnResolutionChanged() override { Note("OnResolutionChanged"); }
};

inline QO_GUI_LAYER_RTI_DEFINE(RecordingLayer, "cRecordingLayer");

// A touch input handler that hits where the test says and logs its calls.
class RecordingTouchHandler : public GUI::cGUITouchInputHandler {
public:
    std::string name;
    CallLog* log = nullptr;
    bool hit = true, multiTouch = false, consumeGestures = false;

    RecordingTouchHandler(const char* n, CallLog* l) : name(n), log(l) {}
    void Note(const std::string& call) {
        if (log)
            log->push_back(name + " " + call);
    }
    void OnTouchEnter(int id) override { Note("enter " + std::to_string(id)); }
    void OnTouchLeave(int id) override { Note("leave " + std::to_string(id)); }
    void OnGesture(GUI::sGestureData& g) override {
        Note(Gesture(g));
        if (consumeGestures)
            g.flags |= GUI::GestureFlag_Consumed;
    }
    bool CheckTouch(const GUI::sTouchEventData&) const override { return hit; }
    bool HandleMultiTouch() const override { return multiTouch; }
    bool OnTouchEvent(GUI::sTouchEventData& e) override {
        Note(Touch(e));
        return GUI::cGUITouchInputHandler::OnTouchEvent(e);
    }
};

// A focusable key handler that logs focus changes and consumes the codes it is told to.
class RecordingKeyHandler : public GUI::cGUIFocusableKeyboardEventHandler {
public:
    std::string name;
    CallLog* log = nullptr;
    int consumeCode = -1;

    RecordingKeyHandler(const char* n, CallLog* l) : name(n), log(l) {}
    bool OnKeyEvent(GUI::sButtonEventData& e) override {
        if (log)
            log->push_back(name + " " + Button(e));
        return e.button == consumeCode;
    }
    void OnFocused() override {
        if (log)
            log->push_back(name + " focused");
    }
    void OnFocusLost() override {
        if (log)
            log->push_back(name + " lost");
    }
};

} // namespace qotest
