/*
 * Declares a screen that is also the page holder for its dial: cDelayedActivationScreen supplies
 * the life cycle, cBookPages the page records and the hooks for showing, hiding and seeking slots.
 * Configuration properties are read when the components are built, so they have to be set before
 * OnInitialize. m_MoveWholePage decides whether header, indicator and scroll bar exist once for
 * the book or once in each slot, and the unused set stays null. Two keyboard handlers share the
 * focus, one for the screen and one for the page, and m_BookKeysFocused records which side holds
 * it.
 */
#pragma once

// The book screen: a paged text book from the string table laid on a dial switch. Three page
// slots ("Root.BookPanel.Page1..3") show the pages in view; the arrows, the side touch areas,
// pad buttons and keys turn them; long pages scroll. Each chapter may show a picture in the
// picture holder; the table guide shows the running table instead and announces its pages.

#include "GUI/GUIModelAnimation.h"
#include "KEL_GUI/Components/BookPages.h"
#include "KEL_GUI/Screens/DelayedActivationScreen.h"

class cBookImageHolder;
class cCommonScrollBar;
class cDynamicTextComponent;
class cGUIScrollBar;
class cIndicatorInterface;
class cScrollableTextComponent;
class StringTable;

class cBookScreen : public cDelayedActivationScreen, public cBookPages {
public:
    QO_RTI_CONCRETE(cBookScreen)
    template <class D> static void InitClass(cClassRTIBase* record, D* p);
    cClassRTIBase* GetClass() const override { return &s_ClassRTI; }

    // The four arrow ids must stay consecutive and in this order, since code adds an index of 0 to
    // 3 to Id_ArrowLeft.
    enum {
        Id_Header = 0,
        Id_Dial = 1,
        Id_Indicator = 2,
        Id_ScrollBar = 3,
        Id_Picture = 4,
        Id_ArrowLeft = 5,
        Id_ArrowRight = 6,
        Id_ArrowUp = 7,
        Id_ArrowDown = 8,
        // Slot components are numbered from here up by NextPageId, which keeps them apart from the
        // fixed ids above.
        FirstPageId = 64,
        // The activation code that keeps the page shown last.
        KeepPageCode = 255,
        MaxBackgroundPages = 16
    };

    // One page slot with its components and nodes. The scroll bar and indicator are filled only in
    // whole-page mode, so users test them for null.
    struct sBookPage {
        cScrollableTextComponent* m_Text = nullptr;
        GUI::cGUIComponent* m_ScrollBar = nullptr;
        cIndicatorInterface* m_Indicator = nullptr;
        cGUIQOMovieNodeOwner m_Header;
        // The inner "Text.Text" node, which receives the clip border whenever the slot is moved.
        cGUIQOMovieNodeOwner m_TextText;
        cGUIQOMovieNodeOwner m_Node;
        // Optional in the movie; where it is not valid, the screen's m_ClipArea takes its place.
        cGUIQOMovieNodeOwner m_ContentClipArea;
        // Moves the slot between the offsets measured in SetupAnimations. It gets no target when
        // m_UseQOA is set.
        cGUIBasicModelAnimation m_Placement;
        // Set by OnShowSlot and cleared by OnHideSlot and Deactivated; text scrolling goes by it.
        bool m_InUse = false;
    };

    cBookScreen();
    ~cBookScreen() override;

    // Call this before the screen is activated, because Activate reads the title key and the page
    // count from the information made here.
    void SetInfo(const Qo::PureString& imageFolder, const Qo::PureString& keyPrefix, const StringTable* table,
                 const Qo::PureString& titleKey, int align1, int align2);

    // ---- screen slots ----
    void OnInitialize(Qo::LoadRepository& repository) override;
    void OnPostInitialize() override;
    void Activate(int code) override;
    void StartActivation() override;
    bool OnActivate(float dt) override;
    void OnUpdate(float dt) override;
    void Deactivate(int code) override;
    bool OnDeactivate(float dt) override;
    void Deactivated() override;
    void OnComponentEvent(int kind, int id) override;
    bool OnButtonEvent(GUI::sButtonEventData& event) override;
    void OnGestureEvent(GUI::sGestureData& gesture) override;
    void OnOrientationChanged(int orientation) override;
    void SetupNodes() override;
    bool OnKeyEvent(GUI::sButtonEventData& event) override;
    void OnGainKeyboardFocus() override;
    // Empty because m_BookKeysFocused changes when one of the two handlers gains the focus, not
    // when one loses it.
    void OnLoseKeyboardFocus() override {}
    void TriggerActivationEvent() override;

    // ---- the book's keyboard handler ----
    bool OnBookKeyEvent(GUI::sButtonEventData& event);
    void OnBookKeysFocused();

    // ---- the dial's side ----
    bool SetActivePage(int page) override;
    void OnBookScrollStarted() override;
    void OnScrollFinished() override;
    int GetBookOrientation() const override { return GetOrientation(); }

    // ---- configuration ----
    bool m_MoveWholePage = false;
    // When set, the placements are neither measured, bound nor moved by this class.
    bool m_UseQOA = false;
    bool m_UseOrientationForImageName = false;
    Qo::String m_IndicatorClass;
    // Passed on to the shared indicator alone; slot indicators do not receive it.
    float m_IndicatorMinSize = 0.34f;
    Qo::String m_ScrollBarClass;
    // The constructor gives this a default, while the indicator and scroll bar class names start
    // empty.
    Qo::String m_DialSwitchClass;
    // Both ratios are handed to the dial by SetBook during OnInitialize, so they must have their
    // values by then.
    float m_PageRatio = 0.65f;
    float m_PageRatioP = 0.75f;

    void SetIndicatorClass(const Qo::String& name) { m_IndicatorClass = name; }
    void SetScrollBarClass(const Qo::String& name) { m_ScrollBarClass = name; }
    void SetDialSwitchClass(const Qo::String& name) { m_DialSwitchClass = name; }

    // ---- state ----
    cGUIQOMovieNodeOwner m_Area;
    cGUIQOMovieNodeOwner m_LeftTouchArea;
    cGUIQOMovieNodeOwner m_RightTouchArea;
    cGUIQOMovieNodeOwner m_ClipArea;
    cGUIQOMovieNodeOwner m_BookPanel;
    cGUIQOMovieNodeOwner m_Anim;
    cGUIQOMovieNodeOwner m_Selection;
    cGUIQOMovieNodeOwner m_IndicatorAnim;
    // Null in whole-page mode, like the shared indicator and scroll bar below.
    cDynamicTextComponent* m_Header = nullptr;
    cIndicatorInterface* m_Indicator = nullptr;
    GUI::cGUIComponent* m_IndicatorComponent = nullptr;
    cGUIScrollBar* m_ScrollBar = nullptr;
    // Null for the table guide, which makes OnSetActivePage do nothing.
    cBookImageHolder* m_Picture = nullptr;
    // Indexed by id minus Id_ArrowLeft; an entry is null if the movie lacks that arrow.
    GUI::cGUIComponent* m_Arrows[4] = {nullptr, nullptr, nullptr, nullptr};
    sBookPage m_Slots[SlotCount];
    // Owns its elements, which ReleaseBackgroundPages must delete before the list is refilled or
    // destroyed.
    Qo::DynamicArray<cGUIQOMovieNodeOwner*> m_BackgroundPages;

    // Adapts the book's focusable keyboard handler to the screen.
    struct sBookKeys {
        cBookScreen* m_Screen = nullptr;
        bool OnKeyEvent(GUI::sButtonEventData& event) { return m_Screen->OnBookKeyEvent(event); }
        void OnFocused() { m_Screen->OnBookKeysFocused(); }
        void OnFocusLost() {}
    };
    // Declared before m_BookKeys, which holds its address: members are built in this order and
    // destroyed in reverse, so the owner outlives the handler.
    sBookKeys m_BookKeysOwner;
    GUI::tGUIFocusableKeyboardEventHandler<sBookKeys> m_BookKeys{&m_BookKeysOwner};
    // True while m_BookKeys is registered, so that adding and removing stay paired.
    bool m_BookKeysAdded = false;
    bool m_BookKeysFocused = false;

protected:
    // The picture of the page (subclasses show something else).
    virtual void OnSetActivePage(int page) override;

    void OnShowSlot(int slot, int page) override;
    void OnHideSlot(int slot) override;
    void OnSeekSlot(int slot, float t) override;
    // Returns null for an index outside the slots, so callers have to test it.
    cGUIQOMovieNodeOwner* GetSlotNode(int slot) override;
    bool PassToSlotText(int slot, GUI::sButtonEventData& event) override;
    void ScrollTextUp() override;
    void ScrollTextDown() override;

private:
    GUI::cGUIComponent* CreateByClass(const Qo::String& className, const Qo::PureString& path, int id);
    int NextPageId() const;
    void SetupPages();
    void BindTexts();
    void SetupAnimations();
    void ShowBackgroundPages(bool shown);
    void ActivateArrow(int id);
    void AttachScrollBar(int slot);
    void ReleaseBackgroundPages();
    bool TextScrolls() const;
    bool TouchesArea(const cGUIQOMovieNodeOwner& area, const GUI::sGestureData& gesture) const;
    void Turn(bool next);
};

// Property names on the left are what data uses. D may be a derived class, so the member pointers
// are taken through D and fit its record.
template <class D> void cBookScreen::InitClass(cClassRTIBase* record, D* p) {
    tChildRTIClass::AddParent<cDelayedActivationScreen>(record, p);
    record->AddProperty(new tSimpleRTIProperty<D, bool>("MoveWholePage", &D::m_MoveWholePage));
    record->AddProperty(new tSimpleRTIProperty<D, bool>("UseQOA", &D::m_UseQOA));
    record->AddProperty(
        new tSimpleRTIProperty<D, bool>("UseOrientationForImageName", &D::m_UseOrientationForImageName));
    // The class names go through setters instead of member pointers; they matter when OnInitialize
    // creates the components.
    record->AddProperty(new tManualRTIProperty<D, const Qo::String&, Qo::String>(
        "Indicator", &D::SetIndicatorClass, nullptr));
    record->AddProperty(new tSimpleRTIProperty<D, float>("IndicatorMinSize", &D::m_IndicatorMinSize));
    record->AddProperty(new tManualRTIProperty<D, const Qo::String&, Qo::String>(
        "ScrollBar", &D::SetScrollBarClass, nullptr));
    record->AddProperty(new tManualRTIProperty<D, const Qo::String&, Qo::String>(
        "DialSwitch", &D::SetDialSwitchClass, nullptr));
    record->AddProperty(new tSimpleRTIProperty<D, float>("PageRatio", &D::m_PageRatio));
    record->AddProperty(new tSimpleRTIProperty<D, float>("PageRatioP", &D::m_PageRatioP));
}
