#pragma once

// The result screen's leaderboard excerpt: the data source of its list box. It picks the rows of
// a friends' leaderboard to show after a game (the best rows, a divider, the rows around the
// player) and, when the game moved the player up, prepares a place change: the list first shows
// the old order with the player's row at its old place, and the result sequencer then slides that
// row up while the rows in between move down by one. Rows "Row01".."Row20" of the list node,
// each with the texts "Rank", "Name" and "Score"; an optional "Divider".

#include "GUI/Components/GUIListBox.h"
#include "GUI/GUIQOMovieNodeOwner.h"
#include "KEL_GUI/GUICodes.h"
#include "KEL_GUI/Screens/ResultServices.h"

class SingleResultLBDesc : public cGUIListBox::cHandlerInterface {
public:
    enum { MaxRows = 20 };
    // The rank of an entry added for the player: below every friend with the same score.
    static constexpr int32_t kPlayerRank = KELGUI::PlayerEntryRank;
    // The score text shows millions from this value on.
    static constexpr long long kScoreMillionsFrom = 100000000LL;
    // One row step of a slide in rank-box heights.
    static constexpr float kRowStep = 1.15f;

    struct sRowNodes {
        cGUIQOMovieNodeOwner m_Rank;
        cGUIQOMovieNodeOwner m_Name;
        cGUIQOMovieNodeOwner m_Score;
    };

    int GetDataSize() const override { return m_Rows.getCount(); }
    int Initialize(GUI::cGUIComponentGroup& group, GUI::cGUITouchHandler& touch,
                   cGUIQOMovieNodeOwner& owner) override;
    int OnMovieChanged(GUI::cGUIComponentGroup& group, GUI::cGUITouchHandler& touch,
                       cGUIQOMovieNodeOwner& owner) override;
    void SetupRow(GUI::cGUIComponentGroup& group, int row, int index, bool focused) override;
    void PostUpdate() override;
    void SetFocused(GUI::cGUIComponentGroup&, int, int) override {}

    // Builds the rows for a game that changed the player's value from old to new; false when the
    // leaderboard has no data.
    bool CheckLB(int leaderboardId, long long oldValue, long long newValue);
    // The rows of a leaderboard as it stands.
    void SetScoreboard(int leaderboardId);
    // Appends a copy with that rank; the player's entry becomes the highlighted row. A row past
    // MaxRows is refused (logged).
    void AddEntry(const sFriendLBEntry& entry, int rank);
    void MoveRow(int row, float fraction);
    void FinishPlaceChange();
    // No rows, no place change, no moved rows, no leaderboard shown.
    void Reset();

    int GetRowCount() const { return m_Rows.getCount(); }
    const sFriendLBEntry& GetRow(int i) const { return m_Rows[i]; }
    int GetVisibleRows() const { return m_RowNodes.getCount(); }
    const sRowNodes& GetRowNodes(int i) const { return *m_RowNodes[i]; }
    void Changed() { ++m_Revision; }

    bool m_PlaceChangePending = false;
    bool m_RowsMoved = false;
    bool m_DividerShown = false;
    int32_t m_FromRow = 0;
    int32_t m_ToRow = 0;
    int32_t m_ShownLeaderboard = -1;
    int32_t m_HighlightedRow = -1;
    float m_WidestRank = 0;
    int32_t m_ShowTop = 3;
    Qo::EmbeddedString<64> m_PlayerName;
    int64_t m_PlayerId = -1;
    cGUIQOMovieNodeOwner m_Divider;

private:
    struct sRowNodesShared : Qo::SharedObject, sRowNodes {};
    void RefreshPlayer();
    bool IsPlayer(const sFriendLBEntry& entry) const;
    void RemoveRows();
    void RestRows();

    Qo::DynamicArray<sFriendLBEntry> m_Rows;
    Qo::DynamicArray<Qo::SharedPointer<sRowNodesShared>> m_RowNodes;
};
