#pragma once

// Leaderboard categories and their rows. A category (cOnlineHighscoreData on the base
// cBasicLeaderboardData) is a configuration object of the leaderboards screen and the data source of
// one page's list box: it follows one scoreboard viewer (the overall or the friends' list of one
// board), fills the visible rows, shows the empty text and aligns the rank column of every visible
// row to the widest rank (never narrower than "000."). The rows (cPSOnlineLBDataRow) show rank,
// name and score and light up the signed-in player's own entry.
// The viewer and the player's id come through cLBScreenServices (the online library's by default
// none: an empty board).

#include "GUI/Components/GUIListBox.h"
#include "GUI/GUIBasicComponent.h"
#include "GUI/GUIQOMovieNodeOwner.h"
#include "GUI/RTISystem/ClassRTI.h"
#include "GUI/RTISystem/RTIProperty.h"
#include "PlatformLib/OnlineID.h"
#include "PlatformLib/ScoreboardCache.h"

#include "Qo/Array.h"
#include "Qo/SharedPointer.h"
#include "Qo/String.h"

#include <cstdint>

class cLBScreen;

// One page of one leaderboard for one filter (0 overall, 2 friends), kept current in the
// background; its version moves whenever what it answers changes.
class cLBScoreViewer : public Qo::SharedObject {
public:
    virtual ~cLBScoreViewer() {}
    virtual bool SetScoreboardID(int32_t id) = 0;
    virtual int32_t GetScoreboardID() const = 0;
    virtual bool SetFilter(int filter) = 0;
    virtual int GetFilter() const = 0;
    virtual bool SetMyCountry(bool flag) = 0;
    virtual bool GetMyCountry() const = 0;
    virtual int32_t GetScoreboardSize() const = 0;
    virtual int32_t GetVersion() const = 0;
    virtual bool IsLoading() const = 0;
    // The entry at a 1-based position, null when there is none.
    virtual const PlatformLib::ScoreboardEntry* GetEntry(int position) const = 0;
    virtual int32_t GetUserRank() const = 0;
    virtual void Reset() = 0;
};

// What the leaderboards screen asks of the online library. Offline: viewers of an empty board,
// nobody signed in.
class cLBScreenServices {
public:
    virtual ~cLBScreenServices() {}
    virtual Qo::SharedPointer<cLBScoreViewer> CreateViewer(int pageSize);
    virtual PlatformLib::OnlineID GetUserOnlineID() { return PlatformLib::OnlineID(); }
};

cLBScreenServices& GetLBScreenServices();
void SetLBScreenServices(cLBScreenServices* services);

// ---- rows -------------------------------------------------------------------------------------------

class cBasicLeaderboardDataRow : public cBasicGUIComponent {
public:
    static tAbstractClassRTI s_ClassRTI;
    template <class D> static void InitClass(cClassRTIBase* record, D* p) {
        tChildRTIClass::AddParent<cBasicGUIComponent>(record, p);
    }
    cClassRTIBase* GetClass() const override { return &s_ClassRTI; }

    void Activate() override;
    void Deactivate() override;
    void Deactivated() override;

    virtual void SetData(const PlatformLib::ScoreboardEntry* entry, int index, int32_t scoreboardId,
                         bool focused, bool loading) = 0;
    virtual void SetEmpty() = 0;
    virtual void SetFocused(bool on) = 0;
    virtual void UpdateClipArea(const cGUIQOMovieNodeOwner& clip) = 0;
    virtual float GetMinRankWidth() = 0;
    virtual float GetRankWidth() const = 0;
    virtual void SetRankWidth(float width) = 0;
    virtual PlatformLib::OnlineID GetOnlineID() const = 0;

    bool m_Bound = false;
};

class cBasicLeaderboardDataDefaultRow : public cBasicLeaderboardDataRow {
public:
    static tAbstractClassRTI s_ClassRTI;
    template <class D> static void InitClass(cClassRTIBase* record, D* p) {
        tChildRTIClass::AddParent<cBasicLeaderboardDataRow>(record, p);
    }
    cClassRTIBase* GetClass() const override { return &s_ClassRTI; }

    enum eState { State_None = 0, State_Empty = 1, State_Loading = 2, State_Data = 3 };
    // The widest text the scores are laid out with.
    static constexpr long long kScoreLimit = 1000000000LL;
    // The gap between the rank column and the names.
    static constexpr float kNameGap = 0.05f;

    void SetupNodes() override;
    void SetEmpty() override;
    void SetFocused(bool on) override;
    void UpdateClipArea(const cGUIQOMovieNodeOwner& clip) override;
    float GetMinRankWidth() override;
    float GetRankWidth() const override;
    void SetRankWidth(float width) override;

    void SetRank(int rank);
    void SetScore(long long score);
    void SetRowData(int rank, const Qo::PureUcs2& name, long long score);
    void SetLoadingRow(int position);
    // Binds the row to that node (null: unbinds every node, state none).
    void BindTo(const Qo::SharedPointer<cGUIQOMovie>& movie, cGUIQOMovieNode* node);

    int32_t m_State = State_None;
    bool m_Focused = false;
    Qo::EmbeddedUcs2<24> m_RankText;
    Qo::EmbeddedUcs2<40> m_NameText;
    Qo::EmbeddedUcs2<64> m_ScoreText;
    cGUIQOMovieNodeOwner m_BackgroundOn, m_BackgroundOff, m_Rank, m_Name, m_Score, m_Avatar;
    cGUIQOMovieNodeOwner m_Meta[4]; // "MetaTextF", "MetaFlagF", "MetaTextB", "MetaFlagB"

private:
    void HideExtras();
};

class cPSOnlineLBDataRow : public cBasicLeaderboardDataDefaultRow {
public:
    QO_RTI_CONCRETE(cPSOnlineLBDataRow)
    template <class D> static void InitClass(cClassRTIBase* record, D* p) {
        tChildRTIClass::AddParent<cBasicLeaderboardDataDefaultRow>(record, p);
    }
    cClassRTIBase* GetClass() const override { return &s_ClassRTI; }

    void SetData(const PlatformLib::ScoreboardEntry* entry, int index, int32_t scoreboardId, bool focused,
                 bool loading) override;
    PlatformLib::OnlineID GetOnlineID() const override { return m_OnlineID; }

    PlatformLib::OnlineID m_OnlineID;
    bool m_Highlighted = false;
};

// ---- categories -------------------------------------------------------------------------------------

class cBasicLeaderboardData : public cGUIListBox::cHandlerInterface {
public:
    static tAbstractClassRTI s_ClassRTI;
    template <class D> static void InitClass(cClassRTIBase*, D*) {}
    virtual cClassRTIBase* GetClass() const { return &s_ClassRTI; }

    int Initialize(GUI::cGUIComponentGroup& group, GUI::cGUITouchHandler& touch,
                   cGUIQOMovieNodeOwner& owner) override;
    int OnMovieChanged(GUI::cGUIComponentGroup& group, GUI::cGUITouchHandler& touch,
                       cGUIQOMovieNodeOwner& owner) override;
    void PostUpdate() override;
    void SetFocused(GUI::cGUIComponentGroup& group, int row, int index) override;

    virtual void OnPostSerialize() {}
    virtual void Activate(int flags) { (void)flags; }
    virtual void Update() {}
    virtual void Enable() {}
    virtual void Disable() {}
    virtual void Refresh() {}
    virtual void OnTableChanged(int tableId, int tableIndex) = 0;
    virtual bool IsVisible() const { return true; }
    virtual Qo::PureUcs2 GetName() const = 0;
    virtual Qo::PureUcs2 GetEmptyText() const = 0;
    virtual bool HasFilters() const { return true; }
    virtual void SetFilter(int filter) { (void)filter; }
    virtual void UpdateClipArea();
    virtual void SetFBOverlay(cGUIQOMovieNodeOwner& overlay, cBasicGUIComponent* connectButton);

    void SetRowClass(const Qo::String& name);
    int GetRowCount() const { return m_Rows.getCount(); }
    cBasicLeaderboardDataRow* GetRow(int i) const { return m_Rows[i]; }

    Qo::DynamicArray<cBasicLeaderboardDataRow*> m_Rows; // the group's components
    int32_t m_FocusedRow = -1;
    cGUIQOMovieNodeOwner m_ClipArea;
    cGUIQOMovieNodeOwner m_EmptyText;
    cGUIListBox* m_ListBox = nullptr;
    cClassRTIBase* m_RowClass = nullptr;
    float m_RankWidth = -1.0f;
    cLBScreen* m_Screen = nullptr;
};

class cOnlineHighscoreData : public cBasicLeaderboardData {
public:
    QO_RTI_CONCRETE(cOnlineHighscoreData)
    template <class D> static void InitClass(cClassRTIBase* record, D* p) {
        tChildRTIClass::AddParent<cBasicLeaderboardData>(record, p);
        record->AddProperty(
            new tManualRTIProperty<D, const Qo::String&, Qo::String>("DataRow", &D::SetRowClass, nullptr));
        record->AddProperty(
            new tManualRTIProperty<D, const Qo::String&, Qo::String>("NameKey", &D::SetNameKey, nullptr));
        record->AddProperty(new tManualRTIProperty<D, int, int>("Type", &D::SetType, nullptr));
        record->AddProperty(new tSimpleRTIProperty<D, int>("LBID", &D::m_LBID));
        record->AddProperty(new tManualRTIProperty<D, bool, bool>("Superscore", &D::SetSuperscore, nullptr));
        record->AddProperty(
            new tManualRTIProperty<D, bool, bool>("Wizardscore", &D::SetWizardscore, nullptr));
    }
    cClassRTIBase* GetClass() const override { return &s_ClassRTI; }

    enum { PageSize = 100 };
    enum eType {
        Type_AllTime = 0,
        Type_Weekly = 1,
        Type_Multi = 2,
        Type_AllTime2 = 3,
        Type_Fixed = 4,
        Type_Unset = 255
    };
    static constexpr int32_t kSuperscoreLBID = 978836;
    static constexpr int32_t kWizardscoreLBID = 978876;

    cOnlineHighscoreData();

    int GetDataSize() const override;
    void SetupRow(GUI::cGUIComponentGroup& group, int row, int index, bool focused) override;
    bool OnButtonEvent(GUI::sButtonEventData& event) override;
    void OnPostSerialize() override;
    void Activate(int flags) override;
    void Update() override;
    void Enable() override;
    void Disable() override;
    void OnTableChanged(int tableId, int tableIndex) override;
    Qo::PureUcs2 GetName() const override;
    Qo::PureUcs2 GetEmptyText() const override;
    void SetFilter(int filter) override;

    void SetScoreboardID(int32_t id);
    void SetMyCountry(bool flag);
    void SetNameKey(const Qo::String& key) { m_NameKey.set(key); }
    void SetType(int type) { m_Type = type < 0 || type > 255 ? uint8_t(Type_Unset) : uint8_t(type); }
    void SetSuperscore(bool on) { SetFixed(on, kSuperscoreLBID); }
    void SetWizardscore(bool on) { SetFixed(on, kWizardscoreLBID); }

    Qo::SharedPointer<cLBScoreViewer> m_Viewer;
    int32_t m_Filter = -1;
    int32_t m_ScoreboardID = -1;
    bool m_MyCountry = false;
    bool m_Enabled = false;
    bool m_JumpPending = false;
    uint8_t m_Type = Type_Unset;
    int32_t m_LBID = -1;
    Qo::EmbeddedString<64> m_NameKey;

private:
    void SetFixed(bool on, int32_t id) {
        if (on) {
            m_LBID = id;
            m_Type = Type_Fixed;
        }
    }
    void SelectTop();
    bool m_TypeLogged = false;
};
