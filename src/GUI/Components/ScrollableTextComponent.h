#pragma once

// A text longer than its box, scrolled by dragging (gliding on after a fast release), by
// holding pad buttons, or through a scroll bar. The offset is 0 with the first line at the
// top of the box and grows as the text moves up.

#include "GUI/Components/GUIScrollBar.h"
#include "GUI/GUIBasicComponent.h"
#include "GUI/GUITouchArea.h"
#include "GUI/SmoothScroller.h"
#include "Qo/Ucs2.h"

class cScrollableTextComponent;

// Touching the text focuses it; gestures go to the area, then to the component.
class cScrollableTextTouchArea : public cGUITouchArea {
public:
    void OnTouchEnter(int touchId) override;
    void OnGesture(GUI::sGestureData& gesture) override;

    cScrollableTextComponent* m_Component = nullptr;
};

class cScrollableTextComponent : public tBasicNavComponent<cScrollableTextTouchArea> {
public:
    QO_RTI_CONCRETE(cScrollableTextComponent)

    struct sDescriptor {
        int32_t m_NextButton = 0;     // scrolls toward the end
        int32_t m_PrevButton = 0;     // scrolls toward the start
        float m_ScrollSpeed = 0.0f;   // speed limit of button scrolling
        bool m_ExternalAreas = false; // clip and scroll areas come through Init
    };

    enum eStates { State_Idle = 0, State_TouchDrag = 1, State_ButtonScroll = 2, State_Gliding = 3 };
    enum eDirections { Direction_None = 0, Direction_Start = 1, Direction_End = 2 };
    enum { MaxTextLength = 2048 };

    cScrollableTextComponent(GUI::cGUIComponentGroup* group, const Qo::SharedPointer<cGUIQOMovie>& movie,
                             const Qo::PureString& nodeName, const sDescriptor& descriptor, int id);
    // Made by class name: a zeroed descriptor, so pad scrolling moves nothing until code sets
    // one.
    cScrollableTextComponent();

    cClassRTIBase* GetClass() const override { return &s_ClassRTI; }
    void PostInitialize() override;
    void Activate() override;
    void Update(float dt) override;
    void Deactivate() override;
    void Deactivated() override;
    void SetMovie(const Qo::SharedPointer<cGUIQOMovie>& movie) override;
    void SetupNodes() override;
    bool OnButtonEvent(GUI::sButtonEventData& event) override;
    void OnFocused() override;
    void OnFocusLost() override;
    bool OnTouchEvent(GUI::sTouchEventData&) override { return false; }
    void OnTouchEnter(int) override { OnFocused(); }
    void OnTouchLeave(int) override { OnFocusLost(); }
    // Only a kind the GUI input never sends would matter here; flicks act through the release
    // speed.
    void OnGesture(GUI::sGestureData&) override {}
    bool CheckTouch(const GUI::sTouchEventData& event) const override;
    virtual void AddTo(GUI::cGUITouchHandler* list);

    void Init(cGUIQOMovieNodeOwner& clipArea, cGUIQOMovieNodeOwner& scrollArea);
    // The key through the host's string table; 0 alignments take the text node's own.
    void SetText(const Qo::PureString& key, int horizontal, int vertical);
    void SetText(const Qo::PureUcs2& text, int horizontal, int vertical);
    void SetTextOffset(float offset);
    float GetTextOffset() const;
    void UpdateTouchScroll();
    void FinishTouchScroll();
    void UpdateScroll(float dt);
    void UpdateButtonScroll(float dt);

    // The scroll-bar face, reached through m_ScrollBarTarget.
    void SetScrollPos(float pos);
    float GetScrollPos() const { return ScrollBar_GetScrollPos(); }
    float GetScrollRangeSize() const;
    bool IsScrollEnabled() const { return m_Scrollable; }
    void OnNext() { ScrollBar_OnNext(); }
    void OnPrev() { ScrollBar_OnPrev(); }
    float ScrollBar_GetScrollPos() const;
    void ScrollBar_OnNext();
    void ScrollBar_OnPrev();

    template <class D> static void InitClass(cClassRTIBase* record, D* p) {
        tChildRTIClass::AddParent<cBasicGUIComponent>(record, p);
        record->AddInterface(
            new cInterfaceDefinitionBase(GUI::cGUITouchInputHandler::s_ClassRTI, &TouchCast));
    }

    cGUIQOMovieNodeOwner m_Text;
    cGUIQOMovieNodeOwner m_ClipArea;
    cGUIQOMovieNodeOwner m_ScrollArea;
    sDescriptor m_Descriptor;
    uint16_t m_ButtonDirection = Direction_None;
    bool m_ButtonHeld = false;
    int32_t m_ScrollingButton = -1;
    float m_Overflow = 0.0f;
    float m_ScrollLimit = 0.0f;
    bool m_Scrollable = false;
    uint8_t m_State = State_Idle;
    float m_DragOffset = 0.0f;
    float m_LastTouchY = 0.0f;
    cSmoothScroller m_Glide;
    tBasicScrollBarTarget<cScrollableTextComponent> m_ScrollBarTarget;

private:
    static cObjectPtr TouchCast(cObjectPtr p);
    void Init();
    void InitTouchArea();
    void BeginDrag();
    // Ends a button scroll into a glide that slows to a stop.
    void EndButtonScroll();
    float BoxHeight() const;
};
