#pragma once

// The base of the info panes and the dial switches that slide them. A pane is a GUI screen
// whose handler derives from cInfoPane: the layer polls it every frame (ProcessPane, then
// IsDataValid and IsLoading), and the pane slides between the layer's left, centre and right
// positions, by its own slide animation or, with "UseQOA", placed by the dial. The dial's
// options are the layer's valid panes (plus the current one), one "Area" width each.

#include "GUI/Components/DialSwitchBaseComponent.h"
#include "GUI/Components/GUIScrollBar.h"
#include "GUI/GUIModelAnimation.h"
#include "GUI/GUIQOMovieNodeOwner.h"
#include "KEL_GUI/Screens/DelayedActivationScreen.h"
#include "Qo/Array.h"
#include "Qo/SharedPointer.h"
#include "Qo/String.h"
#include "Qo/Ucs2.h"

#include <cstdint>

class cInfoPaneLayer;
class cTableIconComponent;
class cIndicatorInterface;
class cSimpleLabelComponent;

class cKELAutoNavCandidates;
namespace Qo {
class Texture;
class Material;
namespace Fp {
class Space;
} // namespace Fp
} // namespace Qo

class cInfoPane : public cOrientedScreenHandler {
public:
    static tAbstractClassRTI s_ClassRTI;
    template <class D> static void InitClass(cClassRTIBase* record, D* p);
    cClassRTIBase* GetClass() const override { return &s_ClassRTI; }

    enum { Id_ScrollBar = 128, Id_Header = 129, Id_TableIcon = 130, Id_Indicator = 131, Id_PanelName = 132 };
    enum eSlide { Slide_Never = -1, Slide_In = 0, Slide_Settled = 1, Slide_Leaving = 2, Slide_Placed = 3 };

    // ---- the screen's handler ----
    void OnInitialize(Qo::LoadRepository& repository) override;
    // The slide protocol; subclasses that override these call the base.
    void Activate(int flags) override;
    void Deactivate(int flags) override;
    bool OnActivate(float dt) override;
    bool OnDeactivate(float dt) override;
    void Deactivated() override;
    bool OnButtonEvent(GUI::sButtonEventData&) override { return false; }
    bool OnTouchEvent(GUI::sTouchEventData&) override { return false; }
    void OnGestureEvent(GUI::sGestureData&) override {}
    void SetupNodes() override;
    int GetOrientation() const override;

    // ---- what the layer asks ----
    // Every frame: the online state, the active table's context id and its index in the table
    // list (-1 when not listed).
    virtual void ProcessPane(bool online, int tableId, int tableIndex) = 0;
    virtual bool IsDataValid() const { return m_DataValid; }
    virtual bool IsLoading() const { return m_Loading; }
    // The pane has arrived; the layer's scroll bar is detached.
    virtual void Activated();
    virtual bool OnKeyEvent(GUI::sButtonEventData&) { return false; }
    virtual void OnGainKeyboardFocus() {}
    virtual void OnLoseKeyboardFocus() {}
    virtual void OnFocusLost() {}
    // Without a header label of its own, the layer's header shows GetHeaderText.
    virtual void OnFocused();
    virtual Qo::Ucs2 GetHeaderText() const = 0;
    virtual Qo::Ucs2 GetPanelNameText() const { return m_PanelName; }
    // True: the layer leaves the table icon to the pane while it is current.
    virtual bool HasIconOverride() const { return false; }
    virtual void GetActiveExternalNavNodes(cKELAutoNavCandidates&) {}

    // ---- for the layer, the dial and the subclasses ----
    // Subclasses call these from Activate and Deactivate. Flags 2: the dial brings the pane in
    // and it waits for TouchActivationFinished.
    void ActivatePane(int flags);
    void DeActivatePane(int flags);
    void TouchActivationFinished();
    // Without a header label the layer's header becomes the text; with one the label shows
    // GetHeaderText (the text is not used).
    void SetHeaderText(const Qo::PureUcs2& text);
    void SetPanelNameText(const Qo::PureUcs2& text);
    // The pane's own scroll bar, else the layer's; nothing when neither exists.
    void SetScrollbarTarget(cGUIScrollBar::cScrollableInterface* target);
    void SetTableIcon(int tableId);
    void SetTableIcon(const Qo::SharedPointer<Qo::Texture>& texture);
    cGUIQOMovieNodeOwner* GetContentClipArea();
    cGUIQOMovieNodeOwner* GetHeaderClipArea();
    // Places the pane at that point of its slide (0 right, 0.5 centre, 1 left).
    void SeekSlide(float position);
    bool UsesQOA() const { return m_UseQOA; }
    bool IsPaneActive() const { return m_Active; }
    int GetSlideState() const { return m_SlideState; }

    cInfoPaneLayer* m_Layer = nullptr;
    int32_t m_Index = 0;
    bool m_DataValid = true;
    bool m_Loading = false;
    bool m_Active = false;
    // Activated was called since the last ActivatePane.
    bool m_Arrived = false;
    int32_t m_SlideState = Slide_Never;
    cGUIBasicModelAnimation m_Slide;
    cGUIQOMovieNodeOwner m_ContentClipArea, m_HeaderClipArea, m_ListBoxClipArea;
    GUI::cGUIComponent* m_ScrollBar = nullptr;
    cIndicatorInterface* m_Indicator = nullptr;
    cSimpleLabelComponent* m_HeaderLabel = nullptr;
    cSimpleLabelComponent* m_PanelNameLabel = nullptr;
    cTableIconComponent* m_TableIcon = nullptr;
    Qo::Ucs2 m_PanelName;

    Qo::String m_IndicatorClass, m_ScrollBarClass, m_ContentRoot;
    bool m_UseQOA = false;

private:
    GUI::cGUIComponent* CreateByClass(const Qo::String& className, const char* path, int id);
    void Arrive();
};

template <class D> void cInfoPane::InitClass(cClassRTIBase* record, D* p) {
    tChildRTIClass::AddParent<cOrientedScreenHandler>(record, p);
    record->AddProperty(new tComplexRTIProperty<D>("Indicator", &D::m_IndicatorClass));
    record->AddProperty(new tComplexRTIProperty<D>("ScrollBar", &D::m_ScrollBarClass));
    record->AddProperty(new tSimpleRTIProperty<D, bool>("UseQOA", &D::m_UseQOA));
    record->AddProperty(new tComplexRTIProperty<D>("ContentRoot", &D::m_ContentRoot));
}

// The dial of the info-pane layer: one option per valid pane (and the current one), each one
// "Area" width wide, in configuration order.
class cInfoPaneDialSwitchBase : public cDialSwitchBaseComponent {
public:
    static tAbstractClassRTI s_ClassRTI;
    template <class D> static void InitClass(cClassRTIBase* record, D* p) {
        tChildRTIClass::AddParent<cDialSwitchBaseComponent>(record, p);
    }
    cClassRTIBase* GetClass() const override { return &s_ClassRTI; }

    struct sOption {
        float m_Centre = 0.0f;
        float m_Size = 0.0f;
        GUI::cGUIScreen* m_Screen = nullptr;
        cInfoPane* m_Pane = nullptr;
    };

    // Faster than this (dial units per second) a pane change sounds on the default dial.
    static constexpr float kSoundSpeed = 15.0f;

    cInfoPaneDialSwitchBase();

    void OnScrollStarted() override;
    void OnSwitchAnimStart() override {}
    void OnScrollFinished() override;
    void InitOptions() override;
    void DeactivateVisibleOptions(bool final) override;
    void DeactivateVisibleOption(int visibleIndex) override;
    void SetupVisibleOption(sVisibleOption& option, float offset) override;
    int GetOptionNum() const override { return m_Options.getCount(); }
    Qo::Point2_float GetOptionInfo(int index) const override;

    // The slides of the panes between the layer's positions (the box node holds them).
    virtual void InitAnimations(const cGUIQOMovieNodeOwner& box) = 0;
    // The dial to the screen's option; with force (or while moving) it comes to rest there.
    void UpdateDialPos_Silent(GUI::cGUIScreen* screen, bool force);
    // Rebuilds the options when the set of valid panes (bit = pane index) changed.
    void CheckOptions(uint32_t set);

    cInfoPaneLayer* m_Layer = nullptr;
    Qo::DynamicArray<sOption> m_Options;
    uint32_t m_OptionSet = 0;
    bool m_UserSwitch = false;

protected:
    // The screen becomes current; a change sounds the page turn on a button or user switch
    // (faster than minSpeed when that is above 0).
    void FocusAndSound(GUI::cGUIScreen* screen, float minSpeed);
};

// Each pane moves by its own slide animation: position 0 right, 0.5 centre, 1 left.
class cInfoPaneDefaultDialSwitch : public cInfoPaneDialSwitchBase {
public:
    QO_RTI_CONCRETE(cInfoPaneDefaultDialSwitch)
    template <class D> static void InitClass(cClassRTIBase* record, D* p) {
        tChildRTIClass::AddParent<cInfoPaneDialSwitchBase>(record, p);
    }
    cClassRTIBase* GetClass() const override { return &s_ClassRTI; }

    void UpdateVisibleOption(const sVisibleOption& option, float offset, float position) override;
    void InitAnimations(const cGUIQOMovieNodeOwner& box) override;
};

// One animation of the dial's own node ("Anim") is scrubbed by the dial's offset; the panes in
// view sit on the page spaces "dummy_info_page1", "2"... of the model holding the dial, and the
// materials "ColorMat1", "2"... under the dial take the GUI colours.
class cInfoPaneQOADialSwitch : public cInfoPaneDialSwitchBase {
public:
    QO_RTI_CONCRETE(cInfoPaneQOADialSwitch)
    template <class D> static void InitClass(cClassRTIBase* record, D* p) {
        tChildRTIClass::AddParent<cInfoPaneDialSwitchBase>(record, p);
    }
    cClassRTIBase* GetClass() const override { return &s_ClassRTI; }

    cInfoPaneQOADialSwitch();

    void SetupNodes() override;
    void Activate() override;
    void UpdateVisibleOption(const sVisibleOption& option, float offset, float position) override;
    void OnScrollFinished() override;
    void InitAnimations(const cGUIQOMovieNodeOwner&) override {}
    void UpdateDialAnim(const Qo::Point2_float& touchValue) override;

    // Material i takes colour (first + i) modulo min(colours, options).
    void SetColors(int first);

    cGUIQOMovieNodeOwner m_Anim;
    Qo::DynamicArray<Qo::Fp::Space*> m_Spaces;
    Qo::DynamicArray<Qo::Material*> m_Materials;
    // 0xRRGGBB; the game host's list at activation when there is one.
    Qo::DynamicArray<int32_t> m_Colors;
    bool m_NoColorsLogged = false;

private:
    void Place(GUI::cGUIScreen* screen, int space);
};
