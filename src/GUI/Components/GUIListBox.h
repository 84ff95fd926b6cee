#pragma once

// A navigable list showing a long list through a fixed set of row components that a data
// source creates, binds and sets up again for other items as the list scrolls, so the cost
// follows the rows, not the item count. Pad steps move a cursor, touch drags and flicks scroll
// through an embedded selector, and a scroll bar can drive it through m_ScrollTarget.
// Events: 0 the selected item was chosen, 1 focus got, 2 focus lost, 3 selection or visible
// range changed.

#include "GUI/Components/GUIScrollBar.h"
#include "GUI/GUIBasicComponent.h"
#include "GUI/GUITouchInputHandler.h"
#include "GUI/Selectors.h"
#include "Qo/SharedPointer.h"

class cGUIListBox;

// The scroll bar's view of a list box.
template <> class tBasicScrollBarTarget<cGUIListBox> : public cGUIScrollBar::cScrollableInterface {
public:
    explicit tBasicScrollBarTarget(cGUIListBox* owner = nullptr) : m_Owner(owner) {}
    void SetScrollPos(float position) override;
    float GetScrollPos() const override;
    float GetScrollRangeSize() const override;
    bool IsEnabled() const override;
    void OnNext() override;
    void OnPrev() override;

    cGUIListBox* m_Owner;
};

class cGUIListBox : public cBasicNavComponent {
public:
    QO_RTI_CONCRETE(cGUIListBox)
    template <class D> static void InitClass(cClassRTIBase* record, D* p) {
        static_cast<tChildRTIClass*>(record)->m_Parents.add(&cBasicNavComponent::s_ClassRTI);
        cBasicNavComponent::InitClass(record, p);
    }

    struct sDescriptor {
        int32_t m_SelectButton = 0;
        int32_t m_PrevButton = 7;
        int32_t m_NextButton = 4;
        bool m_Wrap = true;
        bool m_Animated = true;
        bool m_CursorOnlyWhenFocused = true;
        bool m_NoCursor = false;
        float m_FirstRowThreshold = 2.0f;
        float m_LastRowThreshold = -1.0f;
        int32_t m_Rows = 0;
    };

    class cHandlerInterface : public Qo::SharedObject {
    public:
        virtual ~cHandlerInterface() {}
        virtual int GetDataSize() const = 0;
        // Create and bind the rows (row r has component id r); the number of rows bound.
        virtual int Initialize(GUI::cGUIComponentGroup& group, GUI::cGUITouchHandler& touch,
                               cGUIQOMovieNodeOwner& owner) = 0;
        virtual int OnMovieChanged(GUI::cGUIComponentGroup& group, GUI::cGUITouchHandler& touch,
                                   cGUIQOMovieNodeOwner& owner) = 0;
        virtual void PreUpdate() {}
        // index may be -1 or at least the count: the row shows empty.
        virtual void SetupRow(GUI::cGUIComponentGroup& group, int row, int index, bool focused) = 0;
        virtual void PostUpdate() {}
        virtual void SetFocused(GUI::cGUIComponentGroup& group, int row, int index) = 0;
        virtual void OnFocused(GUI::cGUIComponentGroup&, int, int) {}
        virtual void OnFocusLost(GUI::cGUIComponentGroup&, int, int) {}
        virtual bool OnButtonEvent(GUI::sButtonEventData&) { return false; }

        int32_t m_Revision = 0;
        int32_t m_ResetCount = 0;
    };

    enum : uint32_t {
        Flag_Deactivating = 0x04,
        Flag_HandledThisFrame = 0x80,
    };
    enum {
        Event_Chosen = 0,
        Event_FocusGot = 1,
        Event_FocusLost = 2,
        Event_Changed = 3,
    };

    cGUIListBox(GUI::cGUIComponentGroup* group, const sDescriptor& descriptor,
                const Qo::SharedPointer<cHandlerInterface>& dataSource, Qo::SharedPointer<cGUIQOMovie>& movie,
                const Qo::PureString& nodeName, int id);
    cGUIListBox();

    cClassRTIBase* GetClass() const override { return &s_ClassRTI; }
    void Initialize() override;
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
    bool OnTouchEvent(GUI::sTouchEventData& event) override;
    void OnTouchEnter(int touchId) override;
    void OnTouchLeave(int touchId) override;
    void OnGesture(GUI::sGestureData& gesture) override;
    bool CheckTouch(const GUI::sTouchEventData&) const override { return false; }
    virtual bool IsProcessing() const;

    void SetLBData(const Qo::SharedPointer<cHandlerInterface>& dataSource);
    void SetSelection(int top, int row);
    // Centres the item on the page where it can.
    void SetSelection(int index);
    // Keeps the page when the item is on it.
    void SetSelection_(int index);
    void MoveSelection(int row);
    void Refresh();
    void UpdateSelector();
    void ResetAnimPosition();
    void OnNext(bool repeat);
    void OnPrev(bool repeat);
    void ScrollBar_SetScrollPos(float position);
    void ScrollBar_OnNext();
    void ScrollBar_OnPrev();
    void OnComponentEvent(int kind, int id);

    int Count() const { return m_DataSource ? m_DataSource->GetDataSize() : 0; }
    int Spare() const { return m_Desc.m_Animated ? 1 : 0; }
    bool CursorShown() const;

    int32_t m_SeenRevision = -1;
    int32_t m_SeenResetCount = -1;
    Qo::SharedPointer<cHandlerInterface> m_DataSource;
    GUI::cGUIComponentGroup m_RowGroup;
    GUI::cGUITouchHandler m_RowTouch;
    sDescriptor m_Desc;
    int32_t m_Selected = 0;
    int32_t m_Top = 0;
    bool m_ButtonScroll = false;
    cAbstractSelector m_Selector;
    tBasicScrollBarTarget<cGUIListBox> m_ScrollTarget{this};
    cGUIQOMovieNodeOwner m_RowScrollAnim;

private:
    void SetAnimTime(float fraction);
    void PlaySound() const;
    void ReadRows(int bound);
    bool m_LoggedInert = false;
};
