#pragma once

// The leaderboard pane: a short ranked list about the table the info-pane layer follows, either
// the table's online leaderboard (the friends' view, or its top 10 when the friends' view is too
// thin) or the local high scores of the profile. A status text ("OfflineText") stands in for
// the rows offline, when nobody is ranked yet and when the table is not available yet.
//
// Online data states: 0 nothing asked, 1 waiting for the friends' view, 2 starting the top-10
// read, 3 waiting for it, 128 offline, 254 data just shown, 255 showing (watching the view),
// 512 the table is not available yet.

#include "GUI/Components/GUIListBox.h"
#include "GUI/GUIQOMovieNodeOwner.h"
#include "KEL_GUI/InfoPane/InfoPane.h"
#include "KEL_GUI/Screens/ResultServices.h"

#include "Qo/Array.h"
#include "Qo/SharedPointer.h"
#include "Qo/String.h"
#include "Qo/Ucs2.h"

#include <cstdint>

namespace PlatformLib {
template <class> class EventHandler;
}
struct cObjectPtr;

// The list's data source. Rows are the content's nodes "Row1", "Row2"... each with "Rank",
// "NameScore.Name", "NameScore.Score", "BackgroundOn" and "BackgroundOff".
class LBPaneData : public cGUIListBox::cHandlerInterface {
public:
    struct sEntry {
        Qo::EmbeddedString<64> m_OnlineName;
        int64_t m_OnlineId = -1;
        int32_t m_Rank = 0;
        int64_t m_Score = 0;
        Qo::EmbeddedUcs2<32> m_DisplayName;
    };
    // Online rows show the loading placeholder and highlight the player's own row; local rows
    // never highlight.
    enum eRowKind { Row_Online, Row_Local };

    LBPaneData(eRowKind kind, int leaderboard) : m_RowKind(kind), m_Leaderboard(leaderboard) {}

    int GetDataSize() const override;
    int Initialize(GUI::cGUIComponentGroup& group, GUI::cGUITouchHandler& touch,
                   cGUIQOMovieNodeOwner& owner) override;
    int OnMovieChanged(GUI::cGUIComponentGroup& group, GUI::cGUITouchHandler& touch,
                       cGUIQOMovieNodeOwner& owner) override;
    void SetupRow(GUI::cGUIComponentGroup& group, int row, int index, bool focused) override;
    void SetFocused(GUI::cGUIComponentGroup& group, int row, int index) override;

    // Friends' entries with a score (rank = position + 1); a new stamp returns the list to
    // its top.
    void CreateEntries(const cFriendsLBNode& friends);
    void CreateEntries(const cLBRangeFetch& fetch);
    // The profile's local high scores of a listed table that is not a group; otherwise the
    // entries stay.
    void CreateLocalHighscoreEntries(int tableId);
    void Clear();
    void SetLoading(bool loading);
    void UpdateClipArea(const cGUIQOMovieNodeOwner& clip);

    int GetEntryCount() const { return m_Entries.getCount(); }
    const sEntry& GetEntry(int i) const { return m_Entries[i]; }
    int GetRowCount() const { return m_Rows.getCount(); }
    // What row r shows now (its texts as given to the nodes).
    struct sRowView {
        Qo::Ucs2 m_Rank, m_Name, m_Score;
        bool m_Highlighted = false;
        bool m_Empty = true;
    };
    const sRowView& GetRowView(int row) const { return m_Rows[row]->m_View; }

    eRowKind m_RowKind;
    int32_t m_Leaderboard;
    int32_t m_PlayerIndex = -1;
    int32_t m_FocusedRow = -1;
    bool m_Loading = false;
    uint32_t m_DataStamp = 0;
    bool m_HasStamp = false;

private:
    struct sRow : Qo::SharedObject {
        cGUIQOMovieNodeOwner m_Node, m_Rank, m_Name, m_Score, m_On, m_Off;
        sRowView m_View;
    };
    void SetRowData(sRow& row, int rank, const Qo::PureUcs2& name, int64_t score);
    void SetRowFocused(sRow& row, bool focused);
    void SetRowEmpty(sRow& row);
    bool IsPlayer(const sEntry& entry) const;

    Qo::DynamicArray<sEntry> m_Entries;
    Qo::DynamicArray<Qo::SharedPointer<sRow>> m_Rows;
};

class cLBPane : public cInfoPane {
public:
    QO_RTI_CONCRETE(cLBPane)
    template <class D> static void InitClass(cClassRTIBase* record, D* p);
    cClassRTIBase* GetClass() const override { return &s_ClassRTI; }

    enum {
        State_Idle = 0,
        State_WaitFriends = 1,
        State_StartFetch = 2,
        State_WaitFetch = 3,
        State_Offline = 128,
        State_JustShown = 254,
        State_Showing = 255,
        State_NotAvailable = 512,
    };
    static constexpr int32_t kSuperscoreLB = 978836;
    static constexpr int32_t kWizardscoreLB = 978876;
    static constexpr int kTopCount = 10;

    cLBPane();
    ~cLBPane() override;

    void OnInitialize(Qo::LoadRepository& repository) override;
    void OnPostInitialize() override;
    void SetupNodes() override;
    void OnPreRender() override;
    void ProcessPane(bool online, int tableId, int tableIndex) override;
    void Activate(int flags) override;
    void Activated() override;
    Qo::Ucs2 GetHeaderText() const override { return m_Header; }
    bool HasIconOverride() const override { return m_Icon.getLength() > 0 || m_TableID != -1; }

    // Rebuilds the local list when the table is the shown one (or with force).
    void Refresh(int tableId, bool force);

    int GetDataState() const { return m_DataState; }
    int GetShownTable() const { return m_ShownTable; }
    const LBPaneData& GetData() const { return *m_Data; }
    cGUIListBox* GetListBox() const { return m_ListBox; }
    const Qo::Ucs2& GetStatusText() const { return m_StatusText; }
    bool IsConfigured() const { return m_Configured; }

    // Configuration.
    int32_t m_Type = 0;
    int32_t m_SubType = 0;
    bool m_Scrollable = true;
    bool m_UseOnlyFriendsScore = false;
    bool m_Optimized = false;
    float m_DataTimeOut = 300.0f;
    int32_t m_Leaderboard = -1;
    int32_t m_TableID = -1;
    Qo::String m_HeaderKey;
    Qo::String m_SignInKey{"SR_SIGN_IN_SCOREBOARD"};
    Qo::String m_OfflineKey{"SR_OFFLINE_SCOREBOARD"};
    Qo::String m_DataRow;
    Qo::String m_Icon;
    bool m_Superscore = false;
    bool m_Wizardscore = false;

private:
    void ProcessOnline(bool online, int tableId, int tableIndex);
    void ProcessLocal(int tableId, int tableIndex);
    void SetViewID(int tableId, int tableIndex);
    void Reset();
    void SetInfoText();
    void SetLocalInfoText();
    void ShowInfoText(const Qo::PureUcs2& text);
    void RefreshHeader();
    void RequestView();
    void OnGameEnd(cObjectPtr event);
    void OnProfileChanged();

    Qo::SharedPointer<LBPaneData> m_Data;
    cGUIListBox* m_ListBox = nullptr;
    cGUIQOMovieNodeOwner m_StatusNode, m_OverlayNode;
    Qo::Ucs2 m_Header;
    Qo::Ucs2 m_StatusText;
    int32_t m_DataState = State_Idle;
    int32_t m_ShownTable = -1;
    bool m_FixedLeaderboard = false;
    bool m_FriendsShown = false;
    Qo::SharedPointer<cFriendsLBNode> m_View;
    Qo::SharedPointer<cLBRangeFetch> m_Fetch;
    uint32_t m_ViewStamp = 0;
    bool m_StatusRefresh = true;
    bool m_Configured = false;
    bool m_LastInternet = false;
    bool m_SubTypeLogged = false;
    PlatformLib::EventHandler<void(cObjectPtr)>* m_SingleEnd = nullptr;
    PlatformLib::EventHandler<void(cObjectPtr)>* m_HotSeatEnd = nullptr;
};

template <class D> void cLBPane::InitClass(cClassRTIBase* record, D* p) {
    tChildRTIClass::AddParent<cInfoPane>(record, p);
    record->AddProperty(new tSimpleRTIProperty<D, int32_t>("Type", &D::m_Type));
    record->AddProperty(new tSimpleRTIProperty<D, int32_t>("SubType", &D::m_SubType));
    record->AddProperty(new tSimpleRTIProperty<D, bool>("Scrollable", &D::m_Scrollable));
    record->AddProperty(new tSimpleRTIProperty<D, bool>("UseOnlyFriendsScore", &D::m_UseOnlyFriendsScore));
    record->AddProperty(new tSimpleRTIProperty<D, bool>("Optimized", &D::m_Optimized));
    record->AddProperty(new tSimpleRTIProperty<D, float>("DataTimeOut", &D::m_DataTimeOut));
    record->AddProperty(new tSimpleRTIProperty<D, int32_t>("Leaderboard", &D::m_Leaderboard));
    record->AddProperty(new tSimpleRTIProperty<D, int32_t>("TableID", &D::m_TableID));
    record->AddProperty(new tComplexRTIProperty<D>("Header", &D::m_HeaderKey));
    record->AddProperty(new tComplexRTIProperty<D>("SignInKey", &D::m_SignInKey));
    record->AddProperty(new tComplexRTIProperty<D>("OfflineKey", &D::m_OfflineKey));
    record->AddProperty(new tComplexRTIProperty<D>("DataRow", &D::m_DataRow));
    record->AddProperty(new tComplexRTIProperty<D>("Icon", &D::m_Icon));
    record->AddProperty(new tSimpleRTIProperty<D, bool>("Superscore", &D::m_Superscore));
    record->AddProperty(new tSimpleRTIProperty<D, bool>("Wizardscore", &D::m_Wizardscore));
}
