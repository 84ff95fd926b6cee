/*
 * Splits the page into a list handler, which binds the row nodes and reads a table through a
 * pointer, and a screen, which holds that handler and the components around it. The list box calls
 * the handler through cHandlerInterface, while the screen reaches the same object through m_Data.
 * The choice between all-time values and values since the last clearing is held twice, in the
 * screen's m_Filter and the handler's m_AllTime, so a change has to reach both. Both start as
 * true.
 */
#pragma once

// The statistics screen: the running table's audits in a list box, one row per statistic with
// its name and value, counted over all time or since the audits were last cleared. A filter
// button, pad code 3 or a chooser switch between the two; the reset button clears the audits
// after a question box. Outside a game the list is empty.

#include "GUI/Components/GUIListBox.h"
#include "GUI/GUIQOTexture.h"
#include "KEL_GUI/Screens/DelayedActivationScreen.h"
#include "KEL_GUI/Screens/ProfileChangedListener.h"

// Pointers are the sole use of these types here, so declarations are enough. Code that touches
// their members needs the full headers.
class GLTable;
class cGUIChooser;
class cGUIMsgBoxProcess;

// The list's rows: "Row01", "Row02", ... under the list node, each with "BackgroundOn",
// "BackgroundOff", "Name" and "Value".
class cStatisticsData : public cGUIListBox::cHandlerInterface {
public:
    // Rows are reference counted: a row and its node owners go when the last SharedPointer to it
    // is dropped.
    struct sRow : Qo::SharedObject {
        cGUIQOMovieNodeOwner m_Node;
        cGUIQOMovieNodeOwner m_BackgroundOn;
        cGUIQOMovieNodeOwner m_BackgroundOff;
        cGUIQOMovieNodeOwner m_Name;
        cGUIQOMovieNodeOwner m_Value;
    };

    int GetDataSize() const override;
    int Initialize(GUI::cGUIComponentGroup& group, GUI::cGUITouchHandler& touch,
                   cGUIQOMovieNodeOwner& owner) override;
    int OnMovieChanged(GUI::cGUIComponentGroup& group, GUI::cGUITouchHandler& touch,
                       cGUIQOMovieNodeOwner& owner) override;
    void SetupRow(GUI::cGUIComponentGroup& group, int row, int index, bool focused) override;
    void SetFocused(GUI::cGUIComponentGroup& group, int row, int index) override;
    void OnFocused(GUI::cGUIComponentGroup& group, int row, int index) override {
        SetFocused(group, row, index);
    }
    // Passes -1 in place of the row, the value m_FocusedRow also starts with, so one method serves
    // both gain and loss. Focus on row 2, index 7 arrives as (2, 7), and losing it arrives as (-1,
    // 7).
    void OnFocusLost(GUI::cGUIComponentGroup& group, int, int index) override {
        SetFocused(group, -1, index);
    }

    void UpdateClipArea();
    // Stores the raw pointer without taking ownership and leaves m_Revision as it was. The pointer
    // has to be replaced or set to null before the table goes away.
    void SetTable(GLTable* table) { m_Table = table; }
    GLTable* GetTable() const { return m_Table; }
    void SetAllTime(bool allTime);
    bool IsAllTime() const { return m_AllTime; }
    int GetRowCount() const { return m_Rows.getCount(); }
    // Dereferences without a check, so row must lie between 0 and GetRowCount() - 1. The reference
    // holds only while m_Rows keeps that row.
    const sRow& GetRow(int row) const { return *m_Rows[row]; }
    void Changed() { ++m_Revision; }

    cGUIQOMovieNodeOwner m_ClipArea;
    int32_t m_FocusedRow = -1;

private:
    void ReleaseRows();
    void SetLook(int row, bool focused);

    Qo::DynamicArray<Qo::SharedPointer<sRow>> m_Rows;
    GLTable* m_Table = nullptr;
    bool m_AllTime = true;
};

class cStatisticsScreen : public cDelayedActivationScreen {
public:
    QO_RTI_CONCRETE(cStatisticsScreen)
    template <class D> static void InitClass(cClassRTIBase* record, D* p) {
        tChildRTIClass::AddParent<cDelayedActivationScreen>(record, p);
        // The setter just stores the class name, so setting the property creates no component by
        // itself.
        record->AddProperty(new tManualRTIProperty<D, const Qo::String&, Qo::String>(
            "ScrollBar", &D::SetScrollBarClass, nullptr));
    }
    cClassRTIBase* GetClass() const override { return &s_ClassRTI; }

    enum {
        Id_ListBox = 0,
        Id_ScrollBar = 1,
        Id_FilterBtn = 2,
        Id_ResetBtn = 3,
        Id_FilterChooser = 4,
        Id_ArrowUp = 5,
        // FilterCode below has the same value as Id_ResetBtn, 3, but one is a pad code and the
        // other a component id, so the two must not be compared with each other.
        Id_ArrowDown = 6,
        // Pad code that toggles the filter.
        FilterCode = 3,
    };

    cStatisticsScreen();
    ~cStatisticsScreen() override;

    void OnInitialize(Qo::LoadRepository& repository) override;
    void OnPostInitialize() override;
    void SetupNodes() override;
    void Activate(int flags) override;
    void StartActivation() override;
    bool OnActivate(float dt) override;
    void Deactivate(int flags) override;
    bool OnDeactivate(float dt) override;
    bool OnButtonEvent(GUI::sButtonEventData& event) override;
    void OnComponentEvent(int event, int id) override;
    void OnPreRender() override;
    bool OnKeyEvent(GUI::sButtonEventData& event) override;
    void OnGainKeyboardFocus() override;
    // The empty body replaces the base handler, so whatever the base does on losing focus does not
    // run here.
    void OnLoseKeyboardFocus() override {}
    void TriggerActivationEvent() override;

    void OnFilterChanged(bool fromChooser);
    void OnClearAudits();
    void OnClearAudits_Yes(cGUIMsgBoxProcess* box);
    void OnUserProfileChanged();

    void SetScrollBarClass(const Qo::String& name) { m_ScrollBarClass = name; }

    bool GetFilter() const { return m_Filter; }
    cStatisticsData* GetData() const { return m_Data.get(); }
    cGUIListBox* GetListBox() const { return m_ListBox; }
    cGUIChooser* GetChooser() const { return m_Chooser; }
    int GetTableId() const { return m_TableId; }
    int GetTableIndex() const { return m_TableIndex; }

    // The list's own keyboard handler (the base screen's is m_KeyHandler).
    GUI::tGUIFocusableKeyboardEventHandler<cStatisticsScreen> m_ListKeys{this};

    Qo::String m_ScrollBarClass;
    // The method's address is a template argument in a member declaration, so OnUserProfileChanged
    // has to be declared above this line.
    tProfileChangedListener<cStatisticsScreen, &cStatisticsScreen::OnUserProfileChanged> m_ProfileListener{
        *this};

private:
    void BindNodes();
    void ShowTableIcon();
    bool HasKeyFocus(const GUI::cGUIFocusableKeyboardEventHandler& handler) const;
    GLTable* RunningTable() const;

    Qo::SharedPointer<cStatisticsData> m_Data;
    // These pointers are null until they are assigned, and the getters above hand them out
    // unchecked.
    cGUIListBox* m_ListBox = nullptr;
    GUI::cGUIComponent* m_ScrollBar = nullptr;
    GUI::cGUIComponent* m_FilterBtn = nullptr;
    cGUIChooser* m_Chooser = nullptr;
    cGUIQOMovieNodeOwner m_TouchScrollArea;
    cGUIQOMovieNodeOwner m_TableIcon;
    cGUIQOMovieNodeOwner m_Anim;
    cGUIQOMovieNodeOwner m_FilterText;
    cGUIQOTexture m_IconTexture;
    int32_t m_TableId = -1;
    int32_t m_TableIndex = -1;
    bool m_Filter = true;
    bool m_ListKeysAdded = false;
};
