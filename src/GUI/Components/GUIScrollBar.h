#pragma once

// Scroll bars: show where a scrollable target stands and let the user drag it to a position.
// The bar knows the target only through cScrollableInterface. cGUIScrollBar places its thumb by
// a transform along the bar, cGUIAnimatedScrollBar by posing a position animation. Both appear
// (clip 0 of an optional "Anim") while the target has something to scroll and disappear
// (clip 1) when it has not.

#include "GUI/GUIBasicComponent.h"
#include "GUI/GUITouchArea.h"
#include "GUI/GUITouchButton.h"

class cGUIScrollBar;

// The bar's touch area: converts its own touches and registers the whole bar.
class cGUIScrollBarTouchArea : public cGUITouchArea {
public:
    bool OnTouchEvent(GUI::sTouchEventData& event) override;
    void OnGesture(GUI::sGestureData& gesture) override;
    void AddTo(GUI::cGUITouchHandler* list) override;

    cGUIScrollBar* m_Bar = nullptr;
};

class cGUIScrollBar : public tBasicTouchComponent<cGUIScrollBarTouchArea> {
public:
    QO_RTI_CONCRETE(cGUIScrollBar)
    template <class D> static void InitClass(cClassRTIBase* record, D* p) {
        tChildRTIClass::AddParent<cBasicGUIComponent>(record, p);
        record->AddInterface(
            new cInterfaceDefinitionBase(GUI::cGUITouchInputHandler::s_ClassRTI, &TouchCast<D>));
    }

    class cScrollableInterface {
    public:
        virtual ~cScrollableInterface() {}
        // 0 the start, 1 the end.
        virtual void SetScrollPos(float position) = 0;
        virtual float GetScrollPos() const = 0;
        // Content size over visible size, for derived bars that size their thumb.
        virtual float GetScrollRangeSize() const = 0;
        // There is something to scroll.
        virtual bool IsEnabled() const = 0;
        virtual void OnNext() = 0;
        virtual void OnPrev() = 0;
    };

    // The arrow buttons' target: clicks and enabling go to the bar.
    class cTouchButtonInterface : public cGUIBasicTouchButton::cGUITouchButtonTarget {
    public:
        void OnClick(int id) override;
        bool IsEnabled() const override;

        cGUIScrollBar* m_Bar = nullptr;
    };

    // The bar's own bits of the component flags.
    enum : uint32_t {
        Flag_Shown = 0x20,                // enabled for its target
        Flag_PlayAnimOnDeactivate = 0x40, // deactivation plays the hide clip
    };
    enum { Drag_Idle = 0, Drag_Dragging = 1 };

    cGUIScrollBar();
    // Deletes the arrow buttons.
    ~cGUIScrollBar() override;

    cClassRTIBase* GetClass() const override { return &s_ClassRTI; }
    void PostInitialize() override;
    void Activate() override;
    void Update(float dt) override;
    void Deactivate() override;
    void Deactivated() override;
    void SetMovie(const Qo::SharedPointer<cGUIQOMovie>& movie) override;
    // Missing "Thumb" or "Bar" (or "PosAnim" of the animated bar) is logged and leaves the bar
    // inert.
    void SetupNodes() override;
    // Touches go through the touch area; the component itself takes none.
    void OnGesture(GUI::sGestureData&) override {}
    bool CheckTouch(const GUI::sTouchEventData&) const override { return false; }
    // The touch area, then the arrow buttons.
    void AddTo(GUI::cGUITouchHandler* list) override;

    using tBasicTouchComponent::Disable;
    using tBasicTouchComponent::Enable;
    virtual void SetTarget(cScrollableInterface* target);
    virtual void Enable(bool instant);
    virtual void Disable(bool instant);
    // Clamped to [0, 1]: 0 puts the thumb at the top end, 1 at the bottom end.
    virtual void SetScrollPos(float position);
    // 0 at the bottom end of the bar, 1 at the top, from the touch area's value.
    virtual float GetTouchPosFromArea() const;
    // Id 0 is the next button, any other the previous one.
    virtual void OnClicked(int id);
    virtual bool IsButtonTouchEnabled() const;

    void SetPlayAnimOnDeactivate(bool on);
    bool IsShown() const { return IsFlagSet(Flag_Shown); }

    cGUIQOMovieNodeOwner m_Thumb;
    cGUIQOMovieNodeOwner m_Bar;
    cGUIQOMovieNodeOwner m_BarTouch;
    cGUIQOMovieNodeOwner m_Background;
    cGUIQOMovieNodeOwner m_Anim;
    cScrollableInterface* m_Target = nullptr; // not owned
    int32_t m_DragState = Drag_Idle;
    int32_t m_GestureFilter = cGUITouchAreaBase::Filter_Vertical;
    cGUIAnimatedTouchButton* m_NextButton = nullptr; // owned; a derived bar creates it
    cGUIAnimatedTouchButton* m_PrevButton = nullptr; // owned; a derived bar creates it
    cTouchButtonInterface m_ButtonTarget;

protected:
    // The nodes a bar cannot work without are bound.
    virtual bool HasRequiredNodes() const { return m_Thumb.IsValid() && m_Bar.IsValid(); }
    bool m_Inert = false;

private:
    template <class D> static cObjectPtr TouchCast(cObjectPtr p) {
        if (p.object == nullptr)
            return cObjectPtr();
        GUI::cGUITouchInputHandler* area = &static_cast<D*>(p.object)->m_TouchNode;
        return cObjectPtr(area, &GUI::cGUITouchInputHandler::s_ClassRTI);
    }
    void InitTouchArea();
    void ForButtons(void (*action)(cGUIAnimatedTouchButton&));
    float BarHeight() const;
};

// Places its thumb by posing "PosAnim" at the position times the animation's length.
class cGUIAnimatedScrollBar : public cGUIScrollBar {
public:
    QO_RTI_CONCRETE(cGUIAnimatedScrollBar)
    template <class D> static void InitClass(cClassRTIBase* record, D* p) {
        tChildRTIClass::AddParent<cGUIScrollBar>(record, p);
    }

    cClassRTIBase* GetClass() const override { return &s_ClassRTI; }
    void SetupNodes() override;
    void SetScrollPos(float position) override;

    cGUIQOMovieNodeOwner m_PosAnim;

protected:
    bool HasRequiredNodes() const override {
        return cGUIScrollBar::HasRequiredNodes() && m_PosAnim.IsValid();
    }
};

// The adapter a scrollable class T embeds and hands to SetTarget: every call goes to T.
template <class T> class tBasicScrollBarTarget : public cGUIScrollBar::cScrollableInterface {
public:
    explicit tBasicScrollBarTarget(T* owner = nullptr) : m_Owner(owner) {}
    void SetScrollPos(float position) override { m_Owner->SetScrollPos(position); }
    float GetScrollPos() const override { return m_Owner->GetScrollPos(); }
    float GetScrollRangeSize() const override { return m_Owner->GetScrollRangeSize(); }
    bool IsEnabled() const override { return m_Owner->IsScrollEnabled(); }
    void OnNext() override { m_Owner->OnNext(); }
    void OnPrev() override { m_Owner->OnPrev(); }

    T* m_Owner;
};
