/*
 * Declares the state machine, the configurable fields and the pane lists behind the information
 * box. Menus drive it through Activate and Deactivate, and m_State records how far an opening, a
 * switch or a closing has got. Panes and the dial call back into the layer to join or leave the
 * active set, set the texts, and report scrolling or a change of focused pane. Keyboard events
 * arrive through a nested handler that forwards them to the layer. InitClass, at the end, ties
 * property names to the public fields so that configuration data can fill them in.
 */
#pragma once

// The info-pane layer: a small box beside the menu screens that cycles through information
// panes about the selected table. The game's layers configuration makes two, "InfoPane" and
// "GroupInfoPane"; they share the one info-pane spot of the "Screens" layer. The layer owns its
// panes (screens whose handlers are cInfoPane), polls them every frame, shows the valid ones on
// a dial, advances by itself (20 s after opening, then 120 s after every switch), and shows the
// table's icon, a header and a page indicator.

#include "GUI/GUIComponent.h"
#include "GUI/GUIKeyboardEventHandler.h"
#include "GUI/GUIQOMovie.h"
#include "GUI/GUIQOMovieNodeOwner.h"
#include "GUI/GUITouchInputHandler.h"
#include "KEL_GUI/InfoPane/InfoPane.h"
#include "KEL_GUI/KELMenuObject.h"
#include "Qo/Array.h"
#include "Qo/String.h"

class cDynamicTextComponent;
class cTableIconComponent;
class cKELScreenLayer;
namespace GUI {
class cGUIScreen;
} // namespace GUI
namespace Qo {
namespace Fp {
class Scene;
} // namespace Fp
} // namespace Qo

class cInfoPaneLayer : public cVAVOZILayer {
public:
    QO_GUI_LAYER_RTI(cInfoPaneLayer)
    template <class D> static void InitClass(cClassRTIBase* record, D* p);

    // The values skip 4, so stepping from one state to the next by adding one does not work:
    // State_Shown + 1 is 4, which names no state.
    enum eStates {
        State_Idle = 0,
        State_Requested = 1,
        State_Opening = 2,
        State_Shown = 3,
        State_Switching = 5,
        State_Closing = 6,
    };
    // Ids 7 and 8 have no name here. The highest id is 12, and m_Components has 13 slots, just
    // enough for indexes 0 to 12, so an id above 12 needs a larger array.
    enum eComponents {
        Id_Indicator = 0,
        Id_Dial = 1,
        Id_ScrollBar = 2,
        Id_TableIcon = 3,
        Id_Header = 4,
        Id_ArrowLeft = 5,
        Id_ArrowRight = 6,
        Id_PanelName = 9,
        Id_Competition = 10,
        Id_ArrowUp = 11,
        Id_ArrowDown = 12,
    };
    // The valid panes are a 32-bit set.
    enum { MaxPanes = 32 };
    static constexpr float kFirstAdvance = 20.0f;
    static constexpr float kAdvance = 120.0f;

    cInfoPaneLayer();
    ~cInfoPaneLayer() override;
    cClassRTIBase* GetClass() const override { return &s_ClassRTI; }

    // ---- the layer ----
    void SerializeCustom(const Qo::ConfigNode& node, cConfigSerializer* serializer) override;
    void Destroy() override;
    void Initialize(Qo::LoadRepository& repository, cGraphicsLib* graphics) override;
    void Upload(Qo::UploadRepository& repository) override;
    void PostInitialize() override;
    void Process(float dt) override;
    void PreRender() override;
    void Render() override;
    // Counts the transitions as active too: a layer in State_Requested (1) or State_Closing (6)
    // still gives true, and only State_Idle (0) gives false.
    bool IsActive() const override { return m_State != State_Idle; }
    // Does not look at m_State, so the answer is the same while the layer is idle.
    bool HandleInput() const override { return true; }
    bool OnButtonEvent(GUI::sButtonEventData& event) override;
    bool OnTouchEvent(GUI::sTouchEventData& event) override;
    void OnGestureEvent(GUI::sGestureData& gesture) override;
    void PrepareForOrientationChange() override;
    // Ready only while an opening has been requested but not begun. State_Shown gives false, and
    // so does State_Idle, so false does not mean that an animation is running.
    bool IsReadyForOrientationChange() const override { return m_State == State_Requested; }
    void BeReadyForOrientationChangeNow() override;
    // Ignores its argument and leaves m_Orientation as it is.
    void ChangeOrientation(int) override {}
    // The layer never has an owner.
    void SetOwner(cKELMenuObject* owner) override;

    // ---- for the menus ----
    void Activate(int flags);
    void Deactivate(int flags);
    // The closing animation ended (or the GUI closes the layer at once).
    void Deactivated();
    // Appends the arrows' and the current pane's navigation interfaces while shown.
    void GetActiveExternalNavNodes(cKELAutoNavCandidates& list);

    // ---- for the panes and the dial ----
    void SetHeaderText(const Qo::PureUcs2& text, bool force);
    void SetPanelNameText(const Qo::PureUcs2& text, bool force);
    void SetTableIcon(int tableId);
    void SetTableIcon(const Qo::SharedPointer<Qo::Texture>& texture);
    void HideScrollbar();
    void AddToActivePanes(GUI::cGUIScreen* screen);
    void RemoveFromActivePanes(GUI::cGUIScreen* screen);
    // True when the current pane changed.
    bool SetFocusedPane(GUI::cGUIScreen* screen);
    void OnScrollStarted(bool user);
    void OnScrollFinished();
    void OnNextPane(bool user);
    void OnPrevPane(bool user);
    // The arguments 0, 1 and 2 run left, main, right, the same order as the three dummy nodes in
    // eNodes. Keep the two orders alike when adding or moving one.
    Qo::Fp::Space* GetDummySpaceLeft() const { return DummySpace(0); }
    Qo::Fp::Space* GetDummySpaceMain() const { return DummySpace(1); }
    Qo::Fp::Space* GetDummySpaceRight() const { return DummySpace(2); }

    // ---- reading ----
    int GetState() const { return m_State; }
    int GetPaneCount() const { return m_Panes.getCount(); }
    // Passes the index straight to the array; callers keep it from 0 to GetPaneCount() - 1.
    GUI::cGUIScreen* GetPane(int i) const { return m_Panes[i]; }
    cInfoPane* GetPaneHandler(int i) const;
    GUI::cGUIScreen* GetCurrentPane() const { return m_CurrentPane; }
    cInfoPane* GetCurrentPaneHandler() const;
    // Hands out the layer's own array, not a copy, so a caller that keeps the reference sees later
    // changes and must not rely on old positions.
    const Qo::DynamicArray<GUI::cGUIScreen*>& GetValidPanes() const { return m_ValidPanes; }
    const Qo::DynamicArray<GUI::cGUIScreen*>& GetMovingPanes() const { return m_MovingPanes; }
    cInfoPaneDialSwitchBase* GetDial() const { return m_Dial; }
    int GetOrientation() const { return m_Orientation; }
    // Returns a reference to the member. Copy the shared pointer to keep the movie alive beyond a
    // change of m_Movie.
    const Qo::SharedPointer<cGUIQOMovie>& GetMovie() const { return m_Movie; }

    // The fields from here to m_IndicatorMinSize are those InitClass registers as properties. The
    // initial values hold until something sets them, for example 0.34 for the indicator's minimum
    // size.
    bool m_SupportOrientationChange = false;
    bool m_Focusable = true;
    // The names ending in "Name" hold text from the properties "LandscapeMovie", "PortraitMovie"
    // and "Movie"; the loaded movies themselves are the shared pointers further down.
    Qo::String m_LandscapeName, m_PortraitName, m_MovieName, m_IndicatorClass, m_ScrollBarClass;
    Qo::String m_DialSwitchClass;
    float m_IndicatorMinSize = 0.34f;

    int32_t m_State = State_Idle;
    // Holds an eStates value in a single byte, while m_State uses 32 bits; all the states fit in
    // both.
    uint8_t m_PendingState = State_Idle;
    float m_AdvanceTimer = 0.0f;
    bool m_SwitchFlag = false;
    Qo::EmbeddedString<32> m_LastSwitchedPane;
    // Starts at -1, which matches no table id from 0 upwards.
    int32_t m_ShownTable = -1;
    uint8_t m_Orientation = 0;
    bool m_NodesBound = false;
    // A plain pointer, so unlike the shared movie pointers it does not keep its target alive.
    Qo::Fp::Scene* m_Scene = nullptr;

    // Since these are shared pointers, m_Movie can refer to the same movie as one of the other two
    // without any question of who frees it.
    Qo::SharedPointer<cGUIQOMovie> m_Movie, m_LandscapeMovie, m_PortraitMovie;
    GUI::cGUIComponentGroup m_Group;
    GUI::cGUITouchHandler m_TouchHandler;
    // This and the following component pointers start null, so code that can run before the
    // components exist has to test them.
    cIndicatorInterface* m_Indicator = nullptr;
    GUI::cGUIComponent* m_ScrollBar = nullptr;
    cInfoPaneDialSwitchBase* m_Dial = nullptr;
    cTableIconComponent* m_TableIcon = nullptr;
    cDynamicTextComponent* m_Header = nullptr;
    cDynamicTextComponent* m_PanelName = nullptr;
    GUI::cGUIComponent* m_Components[13] = {};

    // Numbering starts at 0, so Node_Focus is 11 and NodeCount is 12, the size of both arrays
    // below. New nodes go before NodeCount.
    enum eNodes {
        Node_PaneBox,
        Node_Anim,
        Node_TouchArea,
        Node_LeftTouchArea,
        Node_RightTouchArea,
        Node_ContentClipArea,
        Node_HeaderClipArea,
        Node_ListBoxClipArea,
        Node_DummyLeft,
        Node_DummyMain,
        Node_DummyRight,
        Node_Focus,
        NodeCount
    };
    // Indexed by eNodes, so the strings must stand in the enum's order. The compiler accepts too
    // few of them and leaves the remaining entries null.
    static const char* const s_NodeNames[NodeCount];
    cGUIQOMovieNodeOwner m_Nodes[NodeCount];

    // Embedded by value, so it is destroyed with the layer and its address must not be kept
    // anywhere beyond that. m_Layer must be set before the first key event, because OnKeyEvent
    // uses it without a test.
    class cKeyHandler : public GUI::cGUIFocusableKeyboardEventHandler {
    public:
        cInfoPaneLayer* m_Layer = nullptr;
        bool m_Focused = false;
        bool OnKeyEvent(GUI::sButtonEventData& event) override { return m_Layer->OnKeyEvent(event); }
        void OnFocused() override;
        void OnFocusLost() override;
    } m_KeyHandler;

    bool OnKeyEvent(GUI::sButtonEventData& event);
    void OnGainKeyboardFocus();
    void OnLoseKeyboardFocus();
    void OnComponentEvent(int kind, int id);

    // The "Screens" layer whose info-pane spot the layer claims (none: the spot is always free).
    static cKELScreenLayer* ScreensLayer();

private:
    void AddPane(const Qo::PureString& name, const Qo::PureString& movie, const Qo::PureString& portrait,
                 cInfoPane* handler);
    void SetupNodes();
    void UpdatePanes(float dt);
    void StartActivate();
    void Switch(bool user, bool next);
    static void SetText(cDynamicTextComponent* component, const Qo::PureUcs2& text, bool force);
    void OnOrientationChanged();
    void PlayClose();
    void ReleaseSpot();
    void RemoveKeyHandler();
    Qo::Fp::Space* DummySpace(int which) const;
    GUI::cGUIComponent* CreateByClass(const Qo::String& className, const char* path, int id);
    GUI::cGUIComponent* CreateIfNode(const char* path, int id, int kind);

    // The three lists and m_CurrentPane hold raw pointers, and one screen can appear in several of
    // them. Before a pane is destroyed, it has to be taken out of each.
    Qo::DynamicArray<GUI::cGUIScreen*> m_Panes;
    Qo::DynamicArray<GUI::cGUIScreen*> m_ValidPanes;
    Qo::DynamicArray<GUI::cGUIScreen*> m_MovingPanes;
    // Null at first, so GetCurrentPane can return null.
    GUI::cGUIScreen* m_CurrentPane = nullptr;
    bool m_SetOwnerLogged = false;
};

// Registers the base class's properties first, then this layer's own. Taking the members through D
// lets a derived class reuse the function for its own record, and p is only passed on to the base.
template <class D> void cInfoPaneLayer::InitClass(cClassRTIBase* record, D* p) {
    cVAVOZILayer::InitClass(record, p);
    record->AddProperty(
        new tSimpleRTIProperty<D, bool>("SupportOrientationChange", &D::m_SupportOrientationChange));
    record->AddProperty(new tSimpleRTIProperty<D, bool>("Focusable", &D::m_Focusable));
    // Strings use the complex property type, while the bool and float fields use the simple one
    // with their value type spelled out. A new field must follow the same split.
    record->AddProperty(new tComplexRTIProperty<D>("LandscapeMovie", &D::m_LandscapeName));
    record->AddProperty(new tComplexRTIProperty<D>("PortraitMovie", &D::m_PortraitName));
    record->AddProperty(new tComplexRTIProperty<D>("Movie", &D::m_MovieName));
    record->AddProperty(new tComplexRTIProperty<D>("Indicator", &D::m_IndicatorClass));
    record->AddProperty(new tSimpleRTIProperty<D, float>("IndicatorMinSize", &D::m_IndicatorMinSize));
    record->AddProperty(new tComplexRTIProperty<D>("ScrollBar", &D::m_ScrollBarClass));
    record->AddProperty(new tComplexRTIProperty<D>("DialSwitch", &D::m_DialSwitchClass));
}
