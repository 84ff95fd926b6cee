#pragma once

// The touch plunger of the in-game HUD: finds the table's launch controls in its logic, takes
// a finger dragged on the zone of the enabled one and writes the pull into the controller's
// analog launch value, keeps the flipper of that side still while the finger is on it, and
// shows a looping hint when the player does not launch. The simple plunger is an invisible
// pixel rectangle; the drawn plunger is a movie node that follows the finger.

#include "GUI/GUIBasicComponent.h"
#include "GUI/GUITouchArea.h"
#include "Qo/Array.h"

class GLControllerInterfaceBase;
class GLTable;
class PlayTable;

// The pull value of the simple plunger: 0.2 at the start point p0, 1.0 at the zone's bottom
// edge. A start at the very bottom would divide by zero: the divisor never drops below 0.05.
inline float InGamePlungerPull(float p0, float p) {
    float span = 1.0f - p0;
    if (span < 0.05f)
        span = 0.05f;
    return 0.2f + 0.8f * (p - p0) / span;
}

class cInGamePlungerBase : public cBasicGUIComponent {
public:
    static tAbstractClassRTI s_ClassRTI;

    struct sPlungerEntry {
        GLControllerInterfaceBase* m_Target = nullptr;
        float m_X = 0, m_Y = 0, m_Width = 0, m_Height = 0;
        uint8_t m_Side = 1; // 1 right, 2 left
    };
    enum { Side_Right = 1, Side_Left = 2 };
    enum {
        Helper_Idle = 0,
        Helper_Appear = 1,
        Helper_Showing = 2,
        Helper_Finishing = 3,
        Helper_Hidden = 4,
    };

    cInGamePlungerBase(GUI::cGUIComponentGroup* group, int id, bool secondTable);
    cInGamePlungerBase(GUI::cGUIComponentGroup* group, const Qo::SharedPointer<cGUIQOMovie>& movie,
                       const Qo::PureString& node, int id);
    cInGamePlungerBase() {}

    cClassRTIBase* GetClass() const override { return &s_ClassRTI; }
    void PostInitialize() override;
    void Activate() override;
    void Update(float dt) override;
    void Deactivate() override;
    void Deactivated() override;
    void SetupNodes() override {}

    virtual cGUITouchAreaBase* GetTouchInterface() = 0;
    virtual void OnResolutionChanged() {}
    virtual void ProcessPlunger();
    virtual void SetPlungerPressure(float value);
    virtual void ActivatePlunger(bool immediate) { (void)immediate; }
    virtual void DeactivatePlunger(bool immediate) { (void)immediate; }
    virtual void OnGameStarted() {}
    virtual void OnGameEnd() {}
    virtual void ActivateHelperIfNeeded(bool animate);
    virtual void ProcessHelper(double dt);
    virtual void DeactivateHelperIfNeeded(bool animate);

    // The HUD's "Root.PlungerHelp"; an invalid owner turns the hint off.
    void SetHelperNode(const cGUIQOMovieNodeOwner& owner);
    // Discovers the launch controls of the bound table (the table.cfg plunger zones first).
    void InitPlungers();
    // True when the current launch control changed.
    bool CheckPlungers();
    void SetAnimation(float value);
    void EndPull();
    void ClearFlipperOfSide();

    template <class D> static void InitClass(cClassRTIBase* record, D* p) {
        tChildRTIClass::AddParent<cBasicGUIComponent>(record, p);
        record->AddInterface(
            new cInterfaceDefinitionBase(GUI::cGUITouchInputHandler::s_ClassRTI, &TouchCast<D>));
    }

    bool m_SecondTable = false;
    GLTable* m_Table = nullptr;
    PlayTable* m_PlayTable = nullptr;
    Qo::DynamicArray<sPlungerEntry> m_Entries;
    int8_t m_Current = -1;
    bool m_Pulling = false;
    float m_StartPosition = 0;
    bool m_GameRunning = false;
    int8_t m_SideInUse = 0;
    cGUIQOMovieNodeOwner m_PlungerAnim;
    cGUIQOMovieNodeOwner m_HelperRoot;
    cGUIQOMovieNodeOwner m_HelperAnimRight, m_HelperRootRight, m_HelperAnimLeft, m_HelperRootLeft;
    cGUIQOMovieNodeOwner* m_HelperAnimInUse = nullptr;
    cGUIQOMovieNodeOwner* m_HelperRootInUse = nullptr;
    uint8_t m_HelperState = Helper_Idle;
    float m_HelperCountdown = 0.1f;

private:
    template <class D> static cObjectPtr TouchCast(cObjectPtr p) {
        if (p.object == nullptr)
            return cObjectPtr();
        cGUITouchAreaBase* area = static_cast<D*>(p.object)->GetTouchInterface();
        return cObjectPtr(static_cast<GUI::cGUITouchInputHandler*>(area),
                          &GUI::cGUITouchInputHandler::s_ClassRTI);
    }
    void PlaceHelper();
    bool HelperAllowed() const;
};

class cSimpleInGamePlunger;

// The simple plunger's area: a touch down clears the flipper of the plunger's side at once.
class cSimplePlungerTouchArea : public cGUISimpleTouchArea {
public:
    void OnGesture(GUI::sGestureData& gesture) override;
    cSimpleInGamePlunger* m_Plunger = nullptr;
};

class cSimpleInGamePlunger : public cInGamePlungerBase {
public:
    QO_RTI_CONCRETE(cSimpleInGamePlunger)
    template <class D> static void InitClass(cClassRTIBase* record, D* p) {
        static_cast<tChildRTIClass*>(record)->m_Parents.add(&cInGamePlungerBase::s_ClassRTI);
        cInGamePlungerBase::InitClass(record, p);
    }

    cSimpleInGamePlunger(GUI::cGUIComponentGroup* group, int id, bool secondTable);
    cSimpleInGamePlunger();

    cClassRTIBase* GetClass() const override { return &s_ClassRTI; }
    cGUITouchAreaBase* GetTouchInterface() override { return &m_Area; }
    void Activate() override;
    void Update(float dt) override;
    void OnResolutionChanged() override;
    void ActivatePlunger(bool immediate) override;
    void DeactivatePlunger(bool immediate) override;

    cSimplePlungerTouchArea m_Area;
    int32_t m_DeviceType = 0;
};

class cInGamePlunger : public cInGamePlungerBase {
public:
    QO_RTI_CONCRETE(cInGamePlunger)
    template <class D> static void InitClass(cClassRTIBase* record, D* p) {
        static_cast<tChildRTIClass*>(record)->m_Parents.add(&cInGamePlungerBase::s_ClassRTI);
        cInGamePlungerBase::InitClass(record, p);
    }
    enum {
        Visibility_Hidden = 1,
        Visibility_Appearing = 2,
        Visibility_Shown = 3,
        Visibility_Disappearing = 4
    };

    // The tap node over "Area": a tap while no game runs starts one and launches.
    class cTapNode : public tBasicTouchNode<cInGamePlunger, false> {};

    cInGamePlunger(GUI::cGUIComponentGroup* group, const Qo::SharedPointer<cGUIQOMovie>& movie,
                   const Qo::PureString& node, int id);
    cInGamePlunger();

    cClassRTIBase* GetClass() const override { return &s_ClassRTI; }
    cGUITouchAreaBase* GetTouchInterface() override { return &m_Area; }
    void SetupNodes() override;
    void Activate() override;
    void Update(float dt) override;
    void Deactivate() override;
    void Deactivated() override;
    void ProcessPlunger() override;
    void ActivatePlunger(bool immediate) override;
    void DeactivatePlunger(bool immediate) override;
    void OnGameStarted() override;
    void OnGameEnd() override;

    // The tap node's owner calls.
    bool OnTouchEvent(GUI::sTouchEventData&) { return false; }
    void OnTouchEnter(int) {}
    void OnTouchLeave(int) {}
    void OnGesture(GUI::sGestureData& gesture);
    bool CheckTouch(const GUI::sTouchEventData& event) const;
    void AddTo(GUI::cGUITouchHandler* list) { list->AddEventHandler(&m_TapNode); }

    void ShowPlunger(bool immediate);
    void HidePlunger(bool immediate);

    cGUITouchArea m_Area;
    cTapNode m_TapNode;
    cGUIQOMovieNodeOwner m_VisibilityAnim;
    cGUIQOMovieNodeOwner m_PlungerArea;
    bool m_ShowAtGameEnd = true;
    uint8_t m_Visibility = Visibility_Hidden;
};
