/*
 * Chooses which entries of a friends' leaderboard to list after a game and lays them out in the
 * movie's text nodes. OnMovieChanged binds the row nodes first, because their number decides how
 * many entries fit. CheckLB or SetScoreboard then fills the row list from the leaderboard data,
 * and SetupRow and PostUpdate carry that list into the texts. When the player has climbed, the
 * list starts in the old order with a move pending: MoveRow shifts the drawn texts only, and
 * FinishPlaceChange reorders the data and puts the texts back.
 */
#include "KEL_GUI/Screens/SingleResultLBDesc.h"

#include "App/Applet.h"
#include "GUI/GUIQOTextNodes.h"
#include "GUI/RenderableTextObject.h"
#include "KEL_GUI/Components/ComponentHelpers.h"
#include "KEL_GUI/KELGUILog.h"

namespace {

constexpr float kMinFontSize = 12.0f;
// The gap between the widest rank and the names.
constexpr float kNameGap = 0.05f;

// A list of entries with the player's place followed through the sort.
struct sOrdered {
    Qo::DynamicArray<sFriendLBEntry> entries;
    int player = -1;

    // Stable insertion sort in the friends' leaderboard order.
    void Sort() {
        for (int i = 1; i < entries.getCount(); ++i) {
            // Swapping only on strictly less keeps equal entries in their order. The player's
            // index follows the swaps: with player at 3, the swap at j = 3 makes it 2, and an
            // entry that passes the player on its way up pushes the index down the list by one.
            for (int j = i; j > 0 && CompareFriendLBEntries(entries[j], entries[j - 1]) < 0; --j) {
                const sFriendLBEntry t = entries[j];
                entries[j] = entries[j - 1];
                entries[j - 1] = t;
                if (player == j)
                    player = j - 1;
                else if (player == j - 1)
                    player = j;
            }
        }
    }
};

// The view's entries, best first, for the reordering below.
void CopyEntries(const cFriendsLBNode& node, Qo::DynamicArray<sFriendLBEntry>& out) {
    out.removeAll();
    for (int i = 0; i < node.GetCount(); ++i)
        out.add(node.GetEntry(i));
}

// Null when the owner has no text node or the node has no text object; callers test for it and
// leave such a text alone.
cRenderableTextObject* TextOf(const cGUIQOMovieNodeOwner& owner) {
    cGUIQOTextNode* node = KELWidgets::TextNodeOf(owner);
    return node != nullptr ? node->m_TextObject : nullptr;
}

void SetPlainText(const cGUIQOMovieNodeOwner& owner, const Qo::PureUcs2& text) {
    if (TextOf(owner) != nullptr)
        const_cast<cGUIQOMovieNodeOwner&>(owner).SetScaleText(text, 0, 0);
}

void SetNameText(const cGUIQOMovieNodeOwner& owner, const Qo::PureUcs2& text) {
    cGUIQOTextNode* node = KELWidgets::TextNodeOf(owner);
    if (node == nullptr || node->m_TextObject == nullptr)
        return;
    node->m_TextObject->SetPlayerName(text, node->m_VAlign, node->m_HAlign, node->m_FontSize, kMinFontSize,
                                      false, false, 1.0f, true, 0.0f);
}

// The highlighted row's selection colour goes with the node's normal alpha, the others' normal
// colour with the selection alpha.
void SetLook(const cGUIQOMovieNodeOwner& owner, bool highlighted) {
    cGUIQOTextNode* node = KELWidgets::TextNodeOf(owner);
    if (node == nullptr || node->m_TextObject == nullptr)
        return;
    node->m_TextObject->SetColor(highlighted ? node->GetSelectionColor() : node->GetColor());
    node->m_TextObject->SetAlpha(highlighted ? node->m_Alpha : node->m_SelectionAlpha);
}

} // namespace

// The highlight is cleared here but not in OnMovieChanged, so a change of movie alone keeps the
// highlighted row.
int SingleResultLBDesc::Initialize(GUI::cGUIComponentGroup& group, GUI::cGUITouchHandler& touch,
                                   cGUIQOMovieNodeOwner& owner) {
    const int rows = OnMovieChanged(group, touch, owner);
    m_HighlightedRow = -1;
    m_WidestRank = 0;
    return rows;
}

// Binds Row01, Row02 and so on up to MaxRows and stops at the first row that is absent or
// incomplete, so a gap in the numbering ends the list there. The count it leaves in m_RowNodes is
// what CheckLB and SetScoreboard use to decide what fits.
int SingleResultLBDesc::OnMovieChanged(GUI::cGUIComponentGroup&, GUI::cGUITouchHandler&,
                                       cGUIQOMovieNodeOwner& owner) {
    m_RowNodes.removeAll();
    for (int n = 1; n <= MaxRows; ++n) {
        Qo::EmbeddedString<16> name;
        name.format(Qo::PureString("Row%n"), Qo::fs32(n, 2, 2));
        cGUIQOMovieNodeOwner row;
        if (!KELWidgets::BindBelow(owner, row, Qo::PureString(name.getText(), name.getLength())))
            break;
        Qo::SharedPointer<sRowNodesShared> nodes(new sRowNodesShared);
        const bool complete = KELWidgets::BindBelow(row, nodes->m_Rank, "Rank") &&
                              KELWidgets::BindBelow(row, nodes->m_Name, "Name") &&
                              KELWidgets::BindBelow(row, nodes->m_Score, "Score");
        if (!complete) {
            KELGUILogWarning("result leaderboard: %n lacks its Rank, Name or Score", name.getPureString());
            break;
        }
        m_RowNodes.add(nodes);
    }
    KELWidgets::BindBelow(owner, m_Divider, "Divider");
    // Hidden until PostUpdate shows it according to m_DividerShown.
    if (m_Divider.IsValid())
        m_Divider.Hide();
    return m_RowNodes.getCount();
}

void SingleResultLBDesc::RefreshPlayer() {
    m_PlayerId = GetResultServices().GetUserOnlineId(m_PlayerName);
}

// An id of -1 stands for no known user. Without that test, entries that carry -1 themselves would
// pass for the player.
bool SingleResultLBDesc::IsPlayer(const sFriendLBEntry& entry) const {
    return m_PlayerId != -1 && entry.m_OnlineId == m_PlayerId;
}

void SingleResultLBDesc::RemoveRows() {
    m_Rows.removeAll();
    m_HighlightedRow = -1;
}

// m_RowsMoved has to be read before it is cleared: offsets added by MoveRow stay in the text
// objects until RestRows takes them out.
void SingleResultLBDesc::Reset() {
    RemoveRows();
    m_PlaceChangePending = false;
    if (m_RowsMoved)
        RestRows();
    m_RowsMoved = false;
    m_DividerShown = false;
    m_ShownLeaderboard = -1;
    Changed();
}

// The rank is passed in because the caller numbers the rows by their place in the order it shows,
// which can differ from the rank stored in the entry.
void SingleResultLBDesc::AddEntry(const sFriendLBEntry& entry, int rank) {
    if (m_Rows.getCount() >= MaxRows) {
        KELGUILogWarning("result leaderboard: row %n refused (at most %n)", m_Rows.getCount() + 1,
                         int(MaxRows));
        return;
    }
    sFriendLBEntry copy = entry;
    copy.m_Rank = rank;
    m_Rows.add(copy);
    if (IsPlayer(copy))
        m_HighlightedRow = m_Rows.getCount() - 1;
}

// Compares the player's index p in the list sorted with the new value to the index q with the old
// value; p < q is a climb. Five cases follow, by whether there is a climb and whether p and q lie
// within the R visible rows. Returning false leaves the rows as they were.
bool SingleResultLBDesc::CheckLB(int leaderboardId, long long oldValue, long long newValue) {
    if (m_Rows.getCount() == 0)
        m_DividerShown = false;
    RefreshPlayer();
    const int R = m_RowNodes.getCount();
    const int S = m_ShowTop;
    // Rows shown above the player in a divided list. With R = 10 and S = 3, H is 3: rows 0 to 2
    // hold the top, 3 to 5 the entries above the player, row 6 the player and 7 to 9 those below.
    const int H = (R - S - 1) / 2;
    Qo::SharedPointer<cFriendsLBNode> data = GetResultServices().GetLBData(leaderboardId, -1);
    if (!data || !data->HasData())
        return false;
    Qo::DynamicArray<sFriendLBEntry> entries;
    CopyEntries(*data, entries);
    const int count = entries.getCount();
    // An own index outside the list counts as absent, and the player is then added as an extra
    // entry.
    const int own = data->GetOwnIndex() >= 0 && data->GetOwnIndex() < count ? data->GetOwnIndex() : -1;

    sFriendLBEntry player;
    player.m_OnlineName.set(m_PlayerName.getPureString());
    player.m_OnlineId = m_PlayerId;
    player.m_Rank = kPlayerRank;
    const Qo::PureUcs2 display = GetResultServices().GetUserDisplayName();
    player.m_DisplayName.setLength(0);
    {
        // At most 32 units of the display name are copied; a longer one is cut.
        const int n = display.getLength() < 32 ? display.getLength() : 32;
        for (int i = 0; i < n; ++i)
            player.m_DisplayName.getBuffer()[i] = display.getUnits()[i];
        player.m_DisplayName.setLength(n);
    }

    // N is the order after the game, O below is the order before it.
    sOrdered N;
    N.entries = entries;
    if (own >= 0) {
        N.entries[own].m_Score = newValue;
        N.player = own;
    } else {
        player.m_Score = newValue;
        N.entries.add(player);
        N.player = N.entries.getCount() - 1;
    }
    N.Sort();
    const int p = N.player;

    sOrdered O;
    O.entries = entries;
    if (own >= 0) {
        O.entries[own].m_Score = oldValue;
        O.player = own;
        O.Sort();
    } else {
        // A player who was not on the board is left unsorted at the end, so q equals the number of
        // friends' entries and each place gained counts as a climb from below them all.
        player.m_Score = oldValue;
        O.entries.add(player);
        O.player = O.entries.getCount() - 1;
    }
    const int q = O.player;
    const int nCount = N.entries.getCount();
    const int oCount = O.entries.getCount();

    const bool change = p < q;
    // Rows from an earlier call stay when this board brings no climb. That lets a caller try a
    // second board without losing the first one's rows.
    if (!change && m_Rows.getCount() > 0)
        return true;

    m_DividerShown = false;
    RemoveRows();
    m_ShownLeaderboard = leaderboardId;
    m_PlaceChangePending = change;
    // Both places are visible: show the old order from the top, with the ranks already as they
    // will be after the slide. With p = 1 and q = 3 the rows read 1, 3, 4, 2, and moving row 3 up
    // to row 1 gives 1, 2, 3, 4.
    if (change && p < R && q < R) {
        for (int i = 0; i < oCount && i < MaxRows; ++i) {
            const int r = i + 1;
            AddEntry(O.entries[i], p < r && r <= q ? r + 1 : r);
        }
        if (m_Rows.getCount() > q) {
            m_Rows[q].m_Rank = p + 1;
            if (newValue > oldValue)
                m_Rows[q].m_Score = newValue;
            m_FromRow = q;
        } else {
            AddEntry(N.entries[p], p + 1);
            m_FromRow = m_Rows.getCount() - 1;
        }
        m_ToRow = p;
    } else if (change && p < R) {
        // The player climbs into view from below it. The old order fills all visible rows but the
        // last, where the player starts. With R = 10 and p = 4, rows 0 to 3 have ranks 1 to 4,
        // rows 4 to 8 ranks 6 to 10, and row 9 the player with rank 5.
        if (R >= 2)
            for (int i = 0; i <= R - 2 && i < oCount; ++i)
                AddEntry(O.entries[i], i + 1 > p ? i + 2 : i + 1);
        AddEntry(N.entries[p], p + 1);
        m_FromRow = m_Rows.getCount() - 1;
        m_ToRow = p;
    } else if (change) {
        // Both places are below the visible rows, so the top S are followed by the surroundings of
        // the new place. With R = 10, S = 3, H = 3, p = 12 and q = 30, the ranks read 1 to 3, 10
        // to 12, 14 to 16, and then 13 for the player in row 9.
        m_DividerShown = true;
        for (int i = 0; i < S && i < nCount && m_Rows.getCount() < MaxRows; ++i)
            AddEntry(N.entries[i], i + 1);
        if (R - S - 1 >= 2)
            for (int i = p - H; i < p && m_Rows.getCount() < R - 1; ++i)
                if (i >= 0)
                    AddEntry(N.entries[i], i + 1);
        // A short climb stops at q, so that the player starts right below the entries just passed;
        // a long one starts in the last visible row.
        const int last = q > p + H ? nCount - 1 : q;
        for (int i = p + 1; i <= last && i < nCount && m_Rows.getCount() < R - 1; ++i)
            AddEntry(N.entries[i], i + 1);
        AddEntry(N.entries[p], p + 1);
        m_FromRow = m_Rows.getCount() - 1;
        // After a short climb the entries below the old place follow. Their ranks are unchanged,
        // because the move did not pass them.
        if (q <= p + H)
            for (int i = q + 1; i < oCount && m_Rows.getCount() < MaxRows; ++i)
                AddEntry(O.entries[i], i + 1);
        // The top S rows and the H rows above the player come before the target row.
        m_ToRow = S + H;
    } else if (q < R) {
        // No climb and the player is in view: rows run from the top without a gap, so row q is the
        // player's and can take the new score if it is higher.
        for (int i = 0; i < oCount && i < MaxRows; ++i)
            AddEntry(O.entries[i], i + 1);
        if (m_Rows.getCount() > q) {
            if (newValue > oldValue)
                m_Rows[q].m_Score = newValue;
        } else if (m_Rows.getCount() < MaxRows) {
            AddEntry(N.entries[p], p + 1);
        }
    } else {
        // No climb and the player is out of view: the window starts H entries above the old place,
        // which puts the player in row S + H.
        m_DividerShown = true;
        for (int i = 0; i < S && i < oCount && m_Rows.getCount() < MaxRows; ++i)
            AddEntry(N.entries[i], i + 1);
        if (q - H >= 0 && q - H < oCount)
            for (int i = q - H; i < oCount && m_Rows.getCount() < MaxRows; ++i)
                AddEntry(O.entries[i], i + 1);
        if (newValue > oldValue && m_Rows.getCount() > S + H)
            m_Rows[S + H].m_Score = newValue;
    }
    Changed();
    return true;
}

void SingleResultLBDesc::SetScoreboard(int leaderboardId) {
    RemoveRows();
    RefreshPlayer();
    Qo::SharedPointer<cFriendsLBNode> data = GetResultServices().GetLBData(leaderboardId, -1);
    if (data && data->HasData()) {
        const int R = m_RowNodes.getCount();
        const int S = m_ShowTop;
        const int H = (R - S - 1) / 2;
        Qo::DynamicArray<sFriendLBEntry> entries;
        CopyEntries(*data, entries);
        const int count = entries.getCount();
        const int own = data->GetOwnIndex();
        m_ShownLeaderboard = leaderboardId;
        m_PlaceChangePending = false;
        // A player beyond the visible rows gets the divided list, but not with a score of 0, since
        // such entries are left out below.
        if (own >= R && own < count && entries[own].m_Score != 0) {
            m_DividerShown = true;
            for (int i = 0; i < S && i < count && m_Rows.getCount() < MaxRows; ++i)
                if (entries[i].m_Score > 0)
                    AddEntry(entries[i], i + 1);
            // The rank comes from the index in the full list, so leaving out an entry does not
            // renumber the others.
            for (int i = own - H < 0 ? 0 : own - H; i < count && m_Rows.getCount() < MaxRows; ++i)
                if (entries[i].m_Score > 0)
                    AddEntry(entries[i], i + 1);
        } else {
            m_DividerShown = false;
            for (int i = 0; i < count && i < MaxRows; ++i)
                if (entries[i].m_Score > 0)
                    AddEntry(entries[i], i + 1);
        }
    }
    Changed();
}

// Undoes MoveRow by setting the vertical offset outright, whatever sum of steps it holds.
void SingleResultLBDesc::RestRows() {
    for (int r = 0; r < m_RowNodes.getCount(); ++r)
        for (const cGUIQOMovieNodeOwner* owner :
             {&m_RowNodes[r]->m_Rank, &m_RowNodes[r]->m_Name, &m_RowNodes[r]->m_Score})
            if (cRenderableTextObject* text = TextOf(*owner)) {
                text->m_TextOffset.y = text->m_BoxHeight / 2;
                KELWidgets::PlaceText(*owner);
            }
}

// Turns the slide that was drawn into the real order. With m_FromRow = 3 and m_ToRow = 1, rows a,
// b, c, P become a, P, b, c. The text offsets must go back in the same call, or the reordered rows
// would be drawn displaced.
void SingleResultLBDesc::FinishPlaceChange() {
    if (!m_PlaceChangePending)
        return;
    m_PlaceChangePending = false;
    if (m_FromRow >= 0 && m_FromRow < m_Rows.getCount() && m_ToRow >= 0 && m_ToRow <= m_FromRow) {
        const sFriendLBEntry moving = m_Rows[m_FromRow];
        for (int i = m_FromRow; i > m_ToRow; --i)
            m_Rows[i] = m_Rows[i - 1];
        m_Rows[m_ToRow] = moving;
    }
    if (m_RowsMoved) {
        RestRows();
        m_RowsMoved = false;
    }
    m_HighlightedRow = m_ToRow;
    Changed();
}

// Moves the texts of a node row and leaves m_Rows alone. Steps add up over calls, so fractions
// that sum to 1 move the row by one full place.
void SingleResultLBDesc::MoveRow(int row, float fraction) {
    m_RowsMoved = true;
    if (row < 0 || row >= m_RowNodes.getCount())
        return;
    const sRowNodes& nodes = *m_RowNodes[row];
    const cRenderableTextObject* rank = TextOf(nodes.m_Rank);
    if (rank == nullptr)
        return;
    // The rank box sets the step for all three texts, which keeps them in line even if their boxes
    // differ in height. A height of 20 and a fraction of 0.5 give 11.5.
    const float step = fraction * kRowStep * rank->m_BoxHeight;
    for (const cGUIQOMovieNodeOwner* owner : {&nodes.m_Rank, &nodes.m_Name, &nodes.m_Score})
        if (cRenderableTextObject* text = TextOf(*owner)) {
            text->m_TextOffset.y += step;
            KELWidgets::PlaceText(*owner);
        }
}

// row picks the nodes and index the entry. Nodes beyond the last entry are blanked, or they would
// keep the text of an earlier list.
void SingleResultLBDesc::SetupRow(GUI::cGUIComponentGroup&, int row, int index, bool) {
    if (row < 0 || row >= m_RowNodes.getCount())
        return;
    const sRowNodes& nodes = *m_RowNodes[row];
    if (index < 0 || index >= m_Rows.getCount()) {
        SetPlainText(nodes.m_Rank, Qo::PureUcs2());
        SetPlainText(nodes.m_Name, Qo::PureUcs2());
        SetPlainText(nodes.m_Score, Qo::PureUcs2());
        return;
    }
    const sFriendLBEntry& entry = m_Rows[index];
    Qo::EmbeddedUcs2<16> rank;
    rank.format(Qo::PureString("%n."), entry.m_Rank);
    SetPlainText(nodes.m_Rank, rank);
    // Gathers the widest rank over the rows set up; PostUpdate aligns by it and sets it back to 0.
    if (const cRenderableTextObject* text = TextOf(nodes.m_Rank))
        if (text->m_TextInfo.m_Width > m_WidestRank)
            m_WidestRank = text->m_TextInfo.m_Width;
    SetNameText(nodes.m_Name, entry.m_DisplayName);
    unsigned short buffer[64];
    Qo::StaticUcs2 score(buffer, 64);
    getScoreString(entry.m_Score, score, kScoreMillionsFrom);
    SetPlainText(nodes.m_Score, score);
    const bool highlighted = index == m_HighlightedRow;
    SetLook(nodes.m_Rank, highlighted);
    SetLook(nodes.m_Name, highlighted);
    SetLook(nodes.m_Score, highlighted);
}

// Needs SetupRow to have run for the shown rows since the last call, because the widest rank
// starts again from 0 each time the rows are aligned. A mirrored host keeps the offsets it has.
void SingleResultLBDesc::PostUpdate() {
    if (GUI::gGUI.m_Host == nullptr || !GUI::gGUI.m_Host->IsMirrored()) {
        for (int r = 0; r < m_RowNodes.getCount(); ++r) {
            cRenderableTextObject* rank = TextOf(m_RowNodes[r]->m_Rank);
            if (rank == nullptr)
                continue;
            const float half = rank->m_BoxWidth / 2;
            // Offset plus text width is the same for all ranks, so they end on one line. With a
            // box width of 2, a widest rank of 0.5 and a rank 0.3 wide, the offset is -0.8, the
            // rank ends at -0.5 and the name starts at -0.45.
            rank->m_TextOffset.x = m_WidestRank - rank->m_TextInfo.m_Width - half;
            // the places reach the drawn texts at once: rows filled while the screen stands still
            // would otherwise draw their names over their ranks
            KELWidgets::PlaceText(m_RowNodes[r]->m_Rank);
            if (cRenderableTextObject* name = TextOf(m_RowNodes[r]->m_Name)) {
                name->m_TextOffset.x = m_WidestRank - half + kNameGap;
                KELWidgets::PlaceText(m_RowNodes[r]->m_Name);
            }
        }
        m_WidestRank = 0;
    }
    if (m_Divider.IsValid()) {
        if (m_DividerShown)
            m_Divider.Show();
        else
            m_Divider.Hide();
    }
}
