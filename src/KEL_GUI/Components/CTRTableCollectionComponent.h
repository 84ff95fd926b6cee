#pragma once

// A table collection laid out as three rows of table icons that scroll sideways as one linear
// dial: each column is one option of the dial; the 60 icons (three per column) take touches
// and selection. Tables of one group stay together in one row. The pad moves a focus over the
// icons and scrolls the dial when the focus passes the fourth visible column.

#include "GUI/Components/DialSwitchBaseComponent.h"
#include "GUI/GUINavigationLayout.h"
#include "GUI/GUIQOTexture.h"
#include "KEL_GUI/Components/CollectionIconComponent.h"

class cCTRTableCollectionComponent : public cLinearSwitchBaseComponent {
public:
    QO_RTI_CONCRETE(cCTRTableCollectionComponent)
    template <class D> static void InitClass(cClassRTIBase* record, D* p) {
        tChildRTIClass::AddParent<cLinearSwitchBaseComponent>(record, p);
    }
    cClassRTIBase* GetClass() const override { return &s_ClassRTI; }

    enum {
        Rows = 3,
        Columns = 20,
        Icons = Rows * Columns,
        VisibleColumns = 4,
        // Component events raised.
        Event_IconFocused = 3,
        Event_Open = 1001,
    };
    static constexpr float kOptionWidth = 0.7f;
    static constexpr float kScrollSpeed = 15.0f;

    struct sOption {
        float position = 0;
        float size = 0;
        float start = 0;
        int32_t column = -1; // -1: a filler
        float end = 0;
    };

    cCTRTableCollectionComponent(GUI::cGUIComponentGroup* group, const Qo::SharedPointer<cGUIQOMovie>& movie,
                                 const Qo::PureString& nodeName, int id);
    cCTRTableCollectionComponent();
    ~cCTRTableCollectionComponent() override;

    void Initialize() override;
    void PostInitialize() override;
    void Activate() override;
    void Update(float dt) override;
    void Deactivate() override;
    void Deactivated() override;
    bool IsProcessing() const;
    void OnFocused() override;
    void OnFocusLost() override;
    bool OnButtonEvent(GUI::sButtonEventData& event) override;
    void AddTo(GUI::cGUITouchHandler* list) override;
    bool OnTouchEvent(GUI::sTouchEventData&) override { return false; }
    void OnTouchEnter(int) override {}
    void OnTouchLeave(int) override {}
    void OnGesture(GUI::sGestureData&) override {}
    bool CheckTouch(const GUI::sTouchEventData&) const override { return false; }
    void Next() override;
    void Prev() override;
    void OnScrollStarted() override;
    void OnScrollFinished() override;
    void InitOptions() override;
    void OnDialPositionChanged() override;
    void DeactivateVisibleOptions(bool final) override;
    void DeactivateVisibleOption(int visibleIndex) override;
    Qo::Point2_float GetOptionInfo(int optionIndex) const override;
    int GetOptionNum() const override { return m_Options.getCount(); }
    void SetupVisibleOption(sVisibleOption& option, float offset) override;
    void UpdateVisibleOption(const sVisibleOption& option, float offsetFromCentre, float position) override;

    void CreateMatrix();
    // Appends the entry at listIndex (and the rest of its group) to the shortest row; listIndex
    // moves to the next visible entry after them.
    void AddTable(int& listIndex);
    // The next list index at or after listIndex whose entry is visible, -1 after the end.
    static int GetNextVisible(int listIndex);
    // row * 20 + column, or -1.
    int FindTable(int contextId) const;
    void MyAddOptionsTo(Qo::DynamicArray<sVisibleOption>& list, float from, float length);
    void OnComponentEvent(int kind, int id);

    cCollectionIconComponent* GetIcon(int index) const;
    int GetFocusedIndex() const { return m_FocusRow * Columns + m_FirstVisible + m_FocusColumn; }
    int GetCell(int row, int column) const { return m_Matrix[row][column]; }
    int GetRowCount(int row) const { return m_RowCount[row]; }

    Qo::DynamicArray<sOption> m_Options;
    GUI::cGUIComponentGroup m_IconGroup;
    int32_t m_Matrix[Rows][Columns];
    int32_t m_RowCount[Rows] = {};
    int32_t m_WidestRow = 0;
    signed char m_FirstVisible = 0;
    signed char m_MaxFirstVisible = 1;
    signed char m_One = 1;
    signed char m_FocusColumn = 0;
    signed char m_FocusRow = 0;
    int32_t m_CurrentTable = -1;
    cGUIQOTexture m_Placeholder;
    GUI::cGUINavigationLayout m_IconLayout;
    Qo::SharedPointer<cGUIQOMovie> m_IconMovie;
    bool m_ReportedOverflow = false;
    bool m_TakingFocus = false;

private:
    void FocusIcon();
    void PlaceInRow(int row, int contextId);
};
