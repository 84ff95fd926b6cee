/*
 * Gives tests components whose life cycle can be followed from outside. State is kept in the
 * m_Flags bits: Activate and Deactivate switch the active bit, and Update counts down the frames
 * of an animated exit. Most calls also append a line to a log that several components can share,
 * which records the order of calls between them. The touchable class forwards its life-cycle calls
 * to both of its bases and counts gestures.
 */
#pragma once

// Test components for the component-group, screen and collection tests and later widget
// suites: a component that logs every call into a shared call log, can clear its
// auto-activate bit and animates out for a set number of frames; and a touchable one whose
// class record offers the touch-input interface.

#include "GUI/GUIComponent.h"
#include "GUI/GUITouchInputHandler.h"

#include <string>
#include <vector>

namespace qotest {

class cTestComponent : public GUI::cGUIComponent {
public:
    QO_RTI_CONCRETE(cTestComponent)
    cClassRTIBase* GetClass() const override { return &s_ClassRTI; }
    template <class D> static void InitClass(cClassRTIBase* record, D* p) {
        tChildRTIClass::AddParent<GUI::cGUIComponent>(record, p);
    }

    cTestComponent() {}
    // The log is borrowed, so it must outlive the component; null turns logging off. The flag is
    // cleared in the body because the base constructor has to run first.
    cTestComponent(GUI::cGUIComponentGroup* group, int id, std::vector<std::string>* log = nullptr,
                   bool autoActivate = true, int deactivateFrames = 0)
        : GUI::cGUIComponent(group, id), log(log), deactivateFrames(deactivateFrames) {
        if (!autoActivate)
            m_Flags &= ~uint32_t(GUI::ComponentFlag_AutoActivate);
    }

    // The bit is set and the line logged before the hook runs, so the hook sees an active
    // component and whatever it logs comes after "activate".
    void Activate() override {
        m_Flags |= GUI::ComponentFlag_Active;
        note("activate");
        if (onActivate)
            onActivate(*this);
    }
    // With deactivateFrames 2, the first Update after Deactivate leaves 1 and keeps the
    // deactivating bit; the second reaches 0 and clears it. The bit is tested first, so other
    // Updates do not touch the counter.
    void Update(float) override {
        note("update");
        if ((m_Flags & GUI::ComponentFlag_Deactivating) && --framesLeft <= 0)
            m_Flags &= ~uint32_t(GUI::ComponentFlag_Deactivating);
    }
    // With zero frames the deactivating bit is not set here, so the component counts as gone at
    // once.
    void Deactivate() override {
        m_Flags &= ~uint32_t(GUI::ComponentFlag_Active);
        framesLeft = deactivateFrames;
        if (framesLeft > 0)
            m_Flags |= GUI::ComponentFlag_Deactivating;
        note("deactivate");
    }
    // Clears both bits whatever framesLeft says, which also cuts an unfinished exit short.
    void Deactivated() override {
        m_Flags &= ~uint32_t(GUI::ComponentFlag_Active | GUI::ComponentFlag_Deactivating);
        note("deactivated");
    }

    // Component 3 logs "c3 update", for example.
    void note(const char* what) {
        if (log)
            log->push_back("c" + std::to_string(m_ID) + " " + what);
    }

    std::vector<std::string>* log = nullptr;
    int deactivateFrames = 0; // Updates spent animating out after Deactivate
    int framesLeft = 0;
    // A plain function pointer, so a lambda given here cannot capture; it gets the component as
    // its argument.
    void (*onActivate)(cTestComponent&) = nullptr;
};

class cTestTouchComponent : public cTestComponent, public GUI::cGUITouchInputHandler {
public:
    QO_RTI_CONCRETE(cTestTouchComponent)
    cClassRTIBase* GetClass() const override { return &s_ClassRTI; }
    template <class D> static void InitClass(cClassRTIBase* record, D* p) {
        tChildRTIClass::AddParent<cTestComponent>(record, p);
        // The handler is a second base, so it is registered separately from the parent class.
        tChildRTIClass::AddInterfaceOf<GUI::cGUITouchInputHandler>(record, p);
    }

    using cTestComponent::cTestComponent;

    // One operation serves both bases.
    void Activate() override {
        // The component base runs first, so its log line and hook come before the touch handler's
        // own activation.
        cTestComponent::Activate();
        GUI::cGUITouchInputHandler::Activate();
    }
    void Update(float dt) override {
        cTestComponent::Update(dt);
        GUI::cGUITouchInputHandler::Update(dt);
    }
    void Deactivate() override {
        cTestComponent::Deactivate();
        GUI::cGUITouchInputHandler::Deactivate();
    }

    void OnTouchEnter(int) override {}
    void OnTouchLeave(int) override {}
    void OnGesture(GUI::sGestureData&) override { ++gestures; }
    // Accepts every touch.
    bool CheckTouch(const GUI::sTouchEventData&) const override { return true; }

    int gestures = 0;
};

// Inline, so that the test sources including this header share one class record instead of
// defining it twice.
inline tClassRTI cTestComponent::s_ClassRTI(Qo::PureString("cTestComponent"), &cTestComponent::InitClassRTI,
                                            &cTestComponent::CreateObject, &cTestComponent::DestroyObject);
inline tClassRTI cTestTouchComponent::s_ClassRTI(Qo::PureString("cTestTouchComponent"),
                                                 &cTestTouchComponent::InitClassRTI,
                                                 &cTestTouchComponent::CreateObject,
                                                 &cTestTouchComponent::DestroyObject);

} // namespace qotest
