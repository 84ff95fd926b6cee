/*
 * Fills a list of ranked players for an info pane, either from online leaderboards or from the
 * high scores in the user profile. The pane decides what to load and writes its data source, which
 * the list box reads row by row; both hold the same object, so a change of entries, loading flag
 * or board id made by the pane shows up in the rows. Online loading is a state machine that moves
 * on with the repeated calls of ProcessPane, while local lists are rebuilt on a table change, a
 * game end or an activation. The status text and header are derived from that state, so they are
 * refreshed after it is set.
 */
#include "KEL_GUI/InfoPane/LBPane.h"

#include "App/Applet.h"
#include "App/TableInfoHolder.h"
#include "App/UserProfile.h"
#include "App/UserProfileSection.h"
#include "GUI/GUI.h"
#include "GUI/GUIQOMovieNodes.h"
#include "GUI/RenderableTextObject.h"
#include "KEL_GUI/Components/ComponentHelpers.h"
#include "KEL_GUI/Components/PreloadedTexture.h"
#include "KEL_GUI/Events/DownloadEvents.h"
#include "KEL_GUI/Events/TableEvents.h"
#include "KEL_GUI/InfoPane/InfoPaneLayer.h"
#include "KEL_GUI/KELGUILog.h"
#include "PlatformLib/Event.h"
#include "Qo/Format.h"

QO_RTI_DEFINE(cLBPane, "cLBPane");

namespace {

// Texts shrink to fit down to this size.
constexpr float kMinTextSize = 12.0f;
// Names shrink further: a row has room for one line only.
constexpr float kMinNameSize = 8.0f;
// Score texts show millions from this value on.
constexpr long long kMillionsFrom = 1000000000LL;
// The score of a super-score board as shown: the stored value carries six more digits.
constexpr int64_t kSuperscoreDivisor = 1000000;

// Writes the text only when the movie has the node, so content may leave out single texts of a
// row.
void ShowText(cGUIQOMovieNodeOwner& node, const Qo::PureUcs2& text) {
    if (node.IsValid())
        node.SetScaleText(text, 0, kMinTextSize);
}

using KELWidgets::ShowNode;

// Copies at most N units and cuts the rest. The length is set separately because no terminator is
// written.
template <int N> void CopyName(const Qo::PureUcs2& from, Qo::EmbeddedUcs2<N>& to) {
    const int n = from.getLength() < N ? from.getLength() : N;
    for (int i = 0; i < n; ++i)
        to.getBuffer()[i] = from.getUnits()[i];
    to.setLength(n);
}

} // namespace

// ---- the data source ----------------------------------------------------------------------------

int LBPaneData::GetDataSize() const {
    // While loading the visible rows (all but the spare one above and below) show placeholders.
    if (m_Loading)
        return m_Rows.getCount() > 2 ? m_Rows.getCount() - 2 : 0;
    return m_Entries.getCount();
}

// Binds the rows first, then forgets focus, player and loading. OnMovieChanged alone keeps the
// loading flag and the entries, so a changed movie goes on showing the same list.
int LBPaneData::Initialize(GUI::cGUIComponentGroup& group, GUI::cGUITouchHandler& touch,
                           cGUIQOMovieNodeOwner& owner) {
    const int bound = OnMovieChanged(group, touch, owner);
    m_FocusedRow = -1;
    m_PlayerIndex = -1;
    m_Loading = false;
    return bound;
}

int LBPaneData::OnMovieChanged(GUI::cGUIComponentGroup&, GUI::cGUITouchHandler&,
                               cGUIQOMovieNodeOwner& owner) {
    m_Rows.removeAll();
    // Rows count from 1 and the search ends at the first missing number: with Row1, Row2 and Row4
    // in the movie only two rows are bound.
    for (int n = 1;; ++n) {
        Qo::EmbeddedString<16> name;
        name.format("Row%n", Qo::fs32(n));
        Qo::SharedPointer<sRow> row(new sRow);
        if (!KELWidgets::BindBelow(owner, row->m_Node, Qo::PureString(name.getText(), name.getLength())))
            break;
        // The results of these bindings are not checked, so code that uses the parts of a row must
        // expect invalid nodes.
        KELWidgets::BindBelow(row->m_Node, row->m_Rank, "Rank");
        KELWidgets::BindBelow(row->m_Node, row->m_Name, "NameScore.Name");
        KELWidgets::BindBelow(row->m_Node, row->m_Score, "NameScore.Score");
        KELWidgets::BindBelow(row->m_Node, row->m_On, "BackgroundOn");
        KELWidgets::BindBelow(row->m_Node, row->m_Off, "BackgroundOff");
        m_Rows.add(row);
    }
    // A new movie may have fewer rows than the old one; a focus index beyond them would point
    // outside m_Rows.
    if (m_FocusedRow >= m_Rows.getCount())
        m_FocusedRow = -1;
    return m_Rows.getCount();
}

// An id of -1 means there is no online user. It is also the default id of an entry, so without
// this test entries that carry no id would all count as the player's.
bool LBPaneData::IsPlayer(const sEntry& entry) const {
    Qo::EmbeddedString<64> name;
    const int64_t id = GetResultServices().GetUserOnlineId(name);
    return id != -1 && entry.m_OnlineId == id;
}

// Fills the three texts of a row and its m_View copy. It makes the texts visible again because
// SetRowEmpty may have hidden them, but leaves the two backgrounds to the caller.
void LBPaneData::SetRowData(sRow& row, int rank, const Qo::PureUcs2& name, int64_t score) {
    for (cGUIQOMovieNodeOwner* node : {&row.m_Rank, &row.m_Name, &row.m_Score})
        ShowNode(*node, true);
    Qo::EmbeddedUcs2<16> rankText;
    // Rank 3 is shown as "3."; a rank of 0 or less leaves the text empty.
    if (rank > 0)
        rankText.format(Qo::PureString("%n."), Qo::fs32(rank));
    ShowText(row.m_Rank, rankText);
    // a name stays on its row's one line (there is no room for a second), shrunk further than the
    // other texts
    cGUIQOTextNode* nameNode = KELWidgets::TextNodeOf(row.m_Name);
    if (nameNode != nullptr && nameNode->m_TextObject != nullptr)
        nameNode->m_TextObject->SetPlayerName(name, nameNode->m_VAlign, nameNode->m_HAlign,
                                              nameNode->m_FontSize, kMinNameSize, false, false, 1.0f, true,
                                              0.0f);
    row.m_View.m_Rank = rankText.getPureUcs2();
    row.m_View.m_Name = name;
    row.m_View.m_Empty = false;
    unsigned short units[64];
    Qo::StaticUcs2 scoreText(units, 64);
    // Zero and negative scores are both shown as a plain 0.
    if (score > 0)
        getScoreString(score, scoreText, kMillionsFrom);
    else
        scoreText.format(Qo::PureString("%n"), Qo::fs32(0));
    ShowText(row.m_Score, scoreText);
    row.m_View.m_Score = scoreText;
}

// Switches text colour and background together; exactly one of the two backgrounds is asked to
// show, so the row never mixes both looks.
void LBPaneData::SetRowFocused(sRow& row, bool focused) {
    for (cGUIQOMovieNodeOwner* text : {&row.m_Rank, &row.m_Name, &row.m_Score}) {
        if (!text->IsValid() || text->AsText() == nullptr)
            continue;
        if (focused)
            text->SetSelectionTextColor(true);
        else
            text->SetDefaultTextColor(true);
    }
    ShowNode(row.m_On, focused);
    ShowNode(row.m_Off, !focused);
    row.m_View.m_Highlighted = focused;
}

// Hides the parts of the row, not the row node itself, and returns m_View to its defaults, which
// mean empty and not highlighted.
void LBPaneData::SetRowEmpty(sRow& row) {
    for (cGUIQOMovieNodeOwner* node : {&row.m_Rank, &row.m_Name, &row.m_Score, &row.m_On, &row.m_Off})
        ShowNode(*node, false);
    row.m_View = sRowView();
}

// Here rowIndex is the row on screen and index the position in the list. A row ends up in one of
// three ways: with an entry, with a loading placeholder, or empty.
void LBPaneData::SetupRow(GUI::cGUIComponentGroup&, int rowIndex, int index, bool focused) {
    if (rowIndex < 0 || rowIndex >= m_Rows.getCount())
        return;
    sRow& row = *m_Rows[rowIndex];
    if (focused)
        m_FocusedRow = rowIndex;
    // The loading flag is tested first, so entries still held from an earlier list stay hidden
    // until the new ones arrive.
    if (!m_Loading && index >= 0 && index < m_Entries.getCount()) {
        const sEntry& entry = m_Entries[index];
        if (m_RowKind == Row_Local) {
            // Local lists never highlight: the plain look with the selection alpha.
            for (cGUIQOMovieNodeOwner* text : {&row.m_Rank, &row.m_Name, &row.m_Score})
                if (text->IsValid() && text->AsText() != nullptr)
                    text->SetDefaultTextColor(true);
            ShowNode(row.m_On, false);
            ShowNode(row.m_Off, true);
            row.m_View.m_Highlighted = false;
            SetRowData(row, entry.m_Rank, entry.m_DisplayName, entry.m_Score);
            return;
        }
        // Only the shown number is scaled; the entry keeps the full value. A stored 12345678 is
        // shown as 12, as the integer division drops the remainder.
        const int64_t score =
            isSuperscoreLB(m_Leaderboard) ? entry.m_Score / kSuperscoreDivisor : entry.m_Score;
        SetRowData(row, entry.m_Rank, entry.m_DisplayName, score);
        // The player's own row is highlighted, whatever the list focus.
        SetRowFocused(row, IsPlayer(entry));
        return;
    }
    // GetDataSize leaves out two rows while loading, so 12 bound rows give placeholders for index
    // 0 to 9, ranked 1 to 10.
    if (m_Loading && m_RowKind == Row_Online && index >= 0 && index < GetDataSize()) {
        SetRowData(row, index + 1, KELWidgets::Text(Qo::PureString("LOADING")), 0);
        // SetRowData has just written "0" for the score. It is blanked here, in the node and in
        // the view copy, so a placeholder does not look like a real result.
        ShowText(row.m_Score, Qo::PureUcs2());
        row.m_View.m_Score = Qo::Ucs2();
        SetRowFocused(row, focused);
        return;
    }
    // Reached by spare rows whose index lies outside the list, and by local rows while loading.
    SetRowEmpty(row);
}

void LBPaneData::SetFocused(GUI::cGUIComponentGroup&, int row, int) {
    // Online rows show the player's own highlight, local rows none: the list focus changes
    // nothing on screen.
    m_FocusedRow = row;
}

void LBPaneData::UpdateClipArea(const cGUIQOMovieNodeOwner& clip) {
    if (!clip.IsValid())
        return;
    for (int i = 0; i < m_Rows.getCount(); ++i) {
        sRow& row = *m_Rows[i];
        for (cGUIQOMovieNodeOwner* node : {&row.m_Rank, &row.m_Name, &row.m_Score, &row.m_On, &row.m_Off})
            if (node->IsValid())
                node->SetWorldBorder(clip, 0);
    }
}

// Replaces the list even when the view has no data: the loading flag is cleared and the entries
// are dropped before that test, so such a view leaves an empty list without placeholders.
void LBPaneData::CreateEntries(const cFriendsLBNode& friends) {
    m_Loading = false;
    ++m_Revision;
    m_Entries.removeAll();
    m_PlayerIndex = -1;
    if (!friends.HasData())
        return;
    // The separate flag makes the first stamp count as new whatever its value, even 0. A rebuild
    // with the same stamp does not raise m_ResetCount, so it keeps the scroll position.
    if (!m_HasStamp || friends.GetTimeStamp() != m_DataStamp) {
        ++m_ResetCount;
        m_DataStamp = friends.GetTimeStamp();
        m_HasStamp = true;
    }
    const int own = friends.GetOwnIndex();
    for (int i = 0; i < friends.GetCount(); ++i) {
        const sFriendLBEntry e = friends.GetEntry(i);
        if (e.m_Score == 0)
            continue;
        // The player's index counts kept entries, not view positions. With own index 2 and no
        // score at position 1, m_PlayerIndex becomes 1 while the rank stays 3. A player without a
        // score is skipped above, so the index stays -1.
        if (i == own)
            m_PlayerIndex = m_Entries.getCount();
        sEntry entry;
        entry.m_OnlineName.set(e.m_OnlineName);
        entry.m_OnlineId = e.m_OnlineId;
        entry.m_Rank = i + 1;
        entry.m_Score = e.m_Score;
        entry.m_DisplayName = e.m_DisplayName;
        m_Entries.add(entry);
    }
}

// Takes ranks as fetched and keeps entries with score 0, unlike the friends' list. No player index
// is set here; the player's row is still highlighted, since SetupRow compares online ids.
void LBPaneData::CreateEntries(const cLBRangeFetch& fetch) {
    m_Loading = false;
    ++m_Revision;
    m_PlayerIndex = -1;
    m_Entries.removeAll();
    for (int i = 0; i < fetch.GetCount(); ++i) {
        const sFriendLBEntry e = fetch.GetEntry(i);
        sEntry entry;
        entry.m_OnlineName.set(e.m_OnlineName);
        entry.m_OnlineId = e.m_OnlineId;
        entry.m_Rank = e.m_Rank;
        entry.m_Score = e.m_Score;
        entry.m_DisplayName = e.m_DisplayName;
        m_Entries.add(entry);
    }
}

// A table that is unknown or a group returns before anything is cleared. A valid table without a
// profile node does clear the list and leaves it empty.
void LBPaneData::CreateLocalHighscoreEntries(int tableId) {
    const Qo::SharedPointer<cTableInfoBase> table = gTableInfoHolder.FindTableInfoPtrByContextID(tableId);
    if (!table || table->IsGroup())
        return;
    m_Entries.removeAll();
    ++m_Revision;
    if (const sTableNodeBase* node = userProfile.tableNode(tableId)) {
        // The stored count is capped so that the loop stays within the kMaxHighScores slots.
        const int count = node->highScoreCount < sTableNodeBase::kMaxHighScores
                              ? node->highScoreCount
                              : sTableNodeBase::kMaxHighScores;
        for (int i = 0; i < count; ++i) {
            sEntry entry;
            entry.m_Rank = i + 1;
            CopyName(node->highScores[i].GetName(), entry.m_DisplayName);
            entry.m_Score = node->highScores[i].score;
            m_Entries.add(entry);
        }
    }
    m_Loading = false;
}

// Leaves the loading flag and the data stamp alone; callers that also want to end loading call
// SetLoading(false).
void LBPaneData::Clear() {
    m_Entries.removeAll();
    m_PlayerIndex = -1;
    ++m_Revision;
}

// The revision moves only when the flag really changes, so repeated calls with the same value do
// not look like new content.
void LBPaneData::SetLoading(bool loading) {
    if (m_Loading != loading)
        ++m_Revision;
    m_Loading = loading;
}

// ---- the pane -----------------------------------------------------------------------------------

cLBPane::cLBPane() {}

// Both handlers hold delegates to this pane, so they must not outlive it.
cLBPane::~cLBPane() {
    delete m_SingleEnd;
    delete m_HotSeatEnd;
}

void cLBPane::OnInitialize(Qo::LoadRepository& repository) {
    // The three leaderboard keys write one setting; the special boards win over a plain id.
    if (m_Superscore)
        m_Leaderboard = kSuperscoreLB;
    // Written last, so this board wins when both special keys are set. Both must be settled before
    // m_FixedLeaderboard and the data source read the id below.
    if (m_Wizardscore)
        m_Leaderboard = kWizardscoreLB;
    m_Configured = (m_Type == 0 || m_Type == 1) && (m_DataRow == Qo::PureString("cPSLBPaneOnlineRow") ||
                                                    m_DataRow == Qo::PureString("cPSLBPaneLocalRow"));
    if (!m_Configured)
        KELGUILogWarning("leaderboard pane: \"Type\" must be 0 or 1 and \"DataRow\" a row class; the pane "
                         "stays empty");
    if (m_Icon.getLength() > 32) {
        KELGUILogWarning("leaderboard pane: an \"Icon\" name over 32 characters is ignored");
        m_Icon = Qo::String();
    }
    // An online pane with a configured board does not follow the table: Reset keeps its id and
    // ProcessOnline runs without a table index.
    if (m_Type == 0)
        m_FixedLeaderboard = m_Leaderboard != -1;
    const bool local = m_DataRow == Qo::PureString("cPSLBPaneLocalRow");
    // Created even for a wrongly configured pane, because other methods use m_Data without a null
    // test.
    m_Data = Qo::SharedPointer<LBPaneData>(
        new LBPaneData(local ? LBPaneData::Row_Local : LBPaneData::Row_Online, m_Leaderboard));
    cInfoPane::OnInitialize(repository);
    if (m_Screen == nullptr || m_ComponentGroup == nullptr || !m_Configured)
        return;
    const Qo::String root = m_ContentRoot.getLength() > 0 ? m_ContentRoot : Qo::String("Root");
    cGUIListBox::sDescriptor descriptor;
    descriptor.m_SelectButton = 0;
    descriptor.m_PrevButton = 7;
    descriptor.m_NextButton = 4;
    descriptor.m_Wrap = true;
    descriptor.m_Animated = m_Scrollable;
    descriptor.m_CursorOnlyWhenFocused = false;
    descriptor.m_NoCursor = true;
    descriptor.m_FirstRowThreshold = 0.8f;
    descriptor.m_LastRowThreshold = -1.0f;
    Qo::SharedPointer<cGUIListBox::cHandlerInterface> source(m_Data.get());
    m_ListBox = new cGUIListBox(m_ComponentGroup, descriptor, source, m_Screen->m_Movie, root, 0);
}

void cLBPane::OnPostInitialize() {
    SetupNodes();
    m_DataState = State_Idle;
    m_SlideState = Slide_Never;
    m_ShownTable = -1;
    m_FriendsShown = false;
    m_ViewStamp = 0;
    // Only the local pane listens for game ends. The null test keeps a second call from creating
    // and registering the handlers again.
    if (m_Type == 1 && m_SingleEnd == nullptr) {
        m_SingleEnd = new PlatformLib::EventHandler<void(cObjectPtr)>;
        m_HotSeatEnd = new PlatformLib::EventHandler<void(cObjectPtr)>;
        m_SingleEnd->Register(cVudavivSingleGameEndEvent::s_ClassRTI.GetEvent(),
                              Qo::Delegate<void(cObjectPtr)>::create<cLBPane, &cLBPane::OnGameEnd>(*this));
        m_HotSeatEnd->Register(cVudavivLocalHSGameEndEvent::s_ClassRTI.GetEvent(),
                               Qo::Delegate<void(cObjectPtr)>::create<cLBPane, &cLBPane::OnGameEnd>(*this));
    }
}

void cLBPane::SetupNodes() {
    cInfoPane::SetupNodes();
    if (m_Screen == nullptr)
        return;
    const Qo::String root = m_ContentRoot.getLength() > 0 ? m_ContentRoot : Qo::String("Root");
    Qo::String path = root;
    path += Qo::PureString(".OfflineText");
    m_StatusNode.Set(m_Screen->m_Movie, path);
    path = root;
    path += Qo::PureString(".FacebookOverlay");
    m_OverlayNode.Set(m_Screen->m_Movie, path);
}

// Applies the clip area to rows, status text and overlay before rendering. Without a valid clip
// area the borders stay as they were.
void cLBPane::OnPreRender() {
    cGUIQOMovieNodeOwner* clip = GetContentClipArea();
    if (clip == nullptr || !clip->IsValid())
        return;
    m_Data->UpdateClipArea(*clip);
    if (m_StatusNode.IsValid())
        m_StatusNode.SetWorldBorder(*clip, 0);
    if (m_OverlayNode.IsValid())
        m_OverlayNode.SetWorldBorder(*clip, 0);
}

// The cast relies on both registered events deriving from cVudavivTableEventBase; any event added
// to this handler must do so too.
void cLBPane::OnGameEnd(cObjectPtr event) {
    if (event.IsNull())
        return;
    Refresh(static_cast<cVudavivTableEventBase*>(event.object)->m_ContextID, false);
}

// The parameter only decides whether to rebuild: the list is made for m_ShownTable, also when
// force skips the comparison.
void cLBPane::Refresh(int tableId, bool force) {
    if (!force && tableId != m_ShownTable)
        return;
    m_Data->CreateLocalHighscoreEntries(m_ShownTable);
    m_DataValid = m_Data->GetEntryCount() > 0;
    SetLocalInfoText();
}

void cLBPane::ProcessPane(bool online, int tableId, int tableIndex) {
    if (!m_Configured)
        return;
    // Done before the state machine runs, so a refresh that ProcessOnline asks for becomes visible
    // on the next call. The flag starts out true, which makes the first call write the text.
    if (m_StatusRefresh) {
        m_StatusRefresh = false;
        SetInfoText();
    }
    // A configured table replaces the one passed in, so its index has to be looked up again; the
    // passed index belongs to the other table.
    if (m_TableID != -1) {
        tableId = m_TableID;
        tableIndex = gTableInfoHolder.FindTableInfoByContextID(tableId);
    }
    if (m_Type == 0)
        ProcessOnline(online, tableId, tableIndex);
    else
        ProcessLocal(tableId, tableIndex);
}

void cLBPane::ProcessLocal(int tableId, int tableIndex) {
    // Nothing is done while the table stays the same. New scores for it come in through OnGameEnd
    // and Activate.
    if (tableId == m_ShownTable)
        return;
    m_ShownTable = tableId;
    RefreshHeader();
    SetTableIcon(tableId);
    if (tableIndex == -1)
        return;
    m_Data->CreateLocalHighscoreEntries(tableId);
    if (m_ListBox != nullptr)
        m_ListBox->SetLBData(Qo::SharedPointer<cGUIListBox::cHandlerInterface>(m_Data.get()));
    SetLocalInfoText();
}

// A null answer keeps the view already held, so a request that yields nothing does not drop the
// current data.
void cLBPane::RequestView() {
    Qo::SharedPointer<cFriendsLBNode> view = GetResultServices().GetLBData(m_Leaderboard, int(m_DataTimeOut));
    if (view)
        m_View = view;
}

// Handles the connection first, then the table, then at most a few states per call. Each call
// returns without waiting, so an unfinished request is simply looked at again next time.
void cLBPane::ProcessOnline(bool online, int tableId, int tableIndex) {
    cResultServices& services = GetResultServices();
    if (!online) {
        // A change of the connection while offline swaps the sign-in and offline texts.
        const bool internet = services.IsInternet();
        // The comparison needs the value from the previous call, so m_LastInternet is updated only
        // afterwards.
        if (m_DataState == State_Offline && internet != m_LastInternet)
            m_StatusRefresh = true;
        m_LastInternet = internet;
        // The list is cleared once on going offline, not on every call.
        if (m_DataState != State_Offline) {
            m_Data->SetLoading(false);
            m_Data->Clear();
            m_DataState = State_Offline;
            SetInfoText();
        }
    }
    if (tableIndex == -1 && !m_FixedLeaderboard) {
        Reset();
        return;
    }
    if (tableId != m_ShownTable) {
        if (tableIndex != -1)
            m_ShownTable = tableId;
        // Offline only the table is noted and no board is chosen. Once online again, Reset sets
        // the shown table to -1, so the next call takes this branch for the same table.
        if (!m_FixedLeaderboard && online)
            SetViewID(tableId, tableIndex);
        RefreshHeader();
        if (m_Icon.getLength() == 0)
            SetTableIcon(m_ShownTable);
    }
    switch (m_DataState) {
    case State_Idle:
        // The state stays idle, so an optimized pane sends its first request only once it is
        // active.
        if (m_Leaderboard == -1 || (m_Optimized && !m_Active))
            return;
        // Placeholders and the blank status text are in place before the request. The fall-through
        // then uses a view that already has data within this same call.
        m_DataValid = true;
        m_Loading = true;
        m_Data->Clear();
        m_Data->SetLoading(true);
        ++m_Data->m_ResetCount;
        m_DataState = State_WaitFriends;
        SetInfoText();
        RequestView();
        [[fallthrough]];
    case State_WaitFriends: {
        if (!m_View || !m_View->HasData())
            return;
        // Remembered so that State_Showing can tell a later update from the data handled here.
        m_ViewStamp = m_View->GetTimeStamp();
        const int count = m_View->GetCount();
        // A view with a single entry is normally too thin: one entry scoring 500 leads to the
        // top-ranks fetch, but is shown when m_UseOnlyFriendsScore is set. Entry 0 must also have
        // a score of at least 1.
        const int needed = m_UseOnlyFriendsScore ? 1 : 2;
        if (count >= needed && m_View->GetEntry(0).m_Score >= 1) {
            m_Data->CreateEntries(*m_View);
            m_FriendsShown = true;
            m_DataValid = true;
            m_Loading = false;
            // Comes after m_FriendsShown is set, as the header takes its friends suffix from that
            // flag.
            RefreshHeader();
            if (m_Active && m_Data->m_PlayerIndex != -1 && m_ListBox != nullptr)
                m_ListBox->SetSelection(m_Data->m_PlayerIndex);
            m_DataState = State_JustShown;
            SetInfoText();
        } else if (m_UseOnlyFriendsScore) {
            m_FriendsShown = true;
            m_DataValid = true;
            m_Loading = false;
            // Loading must end before SetInfoText, which blanks the status text while the flag is
            // set; here the empty list should give the not-ranked message.
            m_Data->SetLoading(false);
            m_Data->Clear();
            RefreshHeader();
            m_DataState = State_Showing;
            SetInfoText();
        } else {
            m_DataState = State_StartFetch;
        }
        return;
    }
    case State_StartFetch:
        m_Fetch = services.FetchRanks(m_Leaderboard, 1, kTopCount);
        m_DataState = State_WaitFetch;
        return;
    case State_WaitFetch:
        // A null fetch does not wait; it is treated below like a failed one.
        if (m_Fetch && !m_Fetch->IsFinished())
            return;
        m_Loading = false;
        if (!m_Fetch || m_Fetch->HasFailed())
            m_Data->SetLoading(false);
        else
            m_Data->CreateEntries(*m_Fetch);
        if (m_Data->GetEntryCount() > 0) {
            m_FriendsShown = false;
            m_DataValid = true;
            RefreshHeader();
        }
        m_Fetch = Qo::SharedPointer<cLBRangeFetch>();
        m_DataState = State_JustShown;
        SetInfoText();
        return;
    case State_Offline:
        // Starts over from idle, because view, table and board may be out of date after the time
        // offline.
        if (online)
            Reset();
        return;
    case State_JustShown:
        m_Loading = false;
        m_DataState = State_Showing;
        return;
    case State_Showing:
        m_Loading = false;
        // New data in the friends' view (its refresh or a change of its node) is taken again.
        if (m_View && m_View->HasData() && m_View->GetTimeStamp() != m_ViewStamp) {
            m_DataState = State_WaitFriends;
            return;
        }
        // Asked on each call while active; the stamp of the answer is compared on the next call.
        if (m_Active && m_Leaderboard != -1)
            RequestView();
        return;
    // State_NotAvailable rests here until the table changes or is lost, or the connection drops.
    default:
        return;
    }
}

// Reset comes first because it clears the shown table and the board id that are set below.
void cLBPane::SetViewID(int tableId, int tableIndex) {
    Reset();
    if (tableIndex == -1)
        return;
    m_ShownTable = tableId;
    const Qo::SharedPointer<cTableInfoBase> table = gTableInfoHolder.FindTableInfoPtrByContextID(tableId);
    if (!table)
        return;
    if (m_SubType == 0) {
        m_Leaderboard = table->allTimeLeaderboardId;
    } else if (m_SubType == 2) {
        m_Leaderboard = table->multiLeaderboardId;
    } else {
        // No table has a weekly board: the pane shows nobody ranked.
        if (!m_SubTypeLogged)
            KELGUILogWarning("leaderboard pane: \"SubType\" %n names no leaderboard", Qo::fs32(m_SubType));
        m_SubTypeLogged = true;
        m_Leaderboard = -1;
    }
    // The data source keeps its own copy of the id, which SetupRow uses to choose the score
    // scaling, so the two must change together.
    m_Data->m_Leaderboard = m_Leaderboard;
    // The board id stays set, but this state keeps ProcessOnline from requesting it.
    if (table->type <= 2) {
        m_DataState = State_NotAvailable;
        SetInfoText();
    }
    if (!table->IsGroup())
        cLeaderboardFilterChangedEvent(m_ShownTable,
                                       m_Screen != nullptr ? m_Screen->GetName() : Qo::PureString())
            .Trigger();
}

// Drops the view and the fetch, so an answer for the old board can no longer reach the list. A
// fixed board keeps its id and is loaded again from idle.
void cLBPane::Reset() {
    m_DataState = State_Idle;
    m_ShownTable = -1;
    if (!m_FixedLeaderboard)
        m_Leaderboard = -1;
    m_Data->m_Leaderboard = m_Leaderboard;
    m_View = Qo::SharedPointer<cFriendsLBNode>();
    m_Fetch = Qo::SharedPointer<cLBRangeFetch>();
    m_DataValid = true;
    m_Loading = false;
    m_FriendsShown = false;
    RefreshHeader();
    m_Data->SetLoading(false);
    m_Data->Clear();
    // Blanks the text directly: SetInfoText would find an idle pane without entries and show the
    // not-ranked message.
    if (m_Active)
        ShowInfoText(Qo::PureUcs2());
}

// The text is kept even when the movie has no status node, so GetStatusText still answers.
void cLBPane::ShowInfoText(const Qo::PureUcs2& text) {
    m_StatusText = text;
    if (m_StatusNode.IsValid())
        m_StatusNode.SetScaleText(text, 0, kMinTextSize);
}

// The order is the priority: not available, offline, loading or filled, and last an empty list. An
// inactive pane writes nothing; Activate calls this again.
void cLBPane::SetInfoText() {
    if (!m_Active)
        return;
    if (m_DataState == State_NotAvailable) {
        ShowInfoText(KELWidgets::Text(Qo::PureString("COMING_SOON_MESSAGE")));
    } else if (m_DataState == State_Offline) {
        const Qo::String& key = GetResultServices().IsInternet() ? m_SignInKey : m_OfflineKey;
        ShowInfoText(key.getLength() > 0 ? KELWidgets::Text(key) : Qo::PureUcs2());
    } else if (m_Data->m_Loading || m_Data->GetEntryCount() > 0) {
        ShowInfoText(Qo::PureUcs2());
    } else {
        ShowInfoText(KELWidgets::Text(Qo::PureString("LBNOTRANKEDYET")));
    }
}

void cLBPane::SetLocalInfoText() {
    ShowInfoText(m_Data->GetEntryCount() > 0 ? Qo::PureUcs2()
                                             : KELWidgets::Text(Qo::PureString("LBNOTRANKEDYET")));
}

// With the texts "Scores" and "Friends" the header becomes "Scores (Friends)". The cut comes after
// the joining, so 60 characters plus a 10-character suffix make 73 and lose the last 9.
void cLBPane::RefreshHeader() {
    m_Header = Qo::Ucs2();
    if (m_HeaderKey.getLength() > 0) {
        Qo::Ucs2 text = KELWidgets::Text(m_HeaderKey);
        if (m_FriendsShown && m_Type == 0) {
            Qo::Ucs2 friends = KELWidgets::Text(Qo::PureString("LBFRIENDS"));
            Qo::Ucs2 joined;
            const Qo::FormatParameter_Ucs2 parts[] = {static_cast<const Qo::PureUcs2&>(text),
                                                      static_cast<const Qo::PureUcs2&>(friends)};
            joined.formatUtf8Array(Qo::PureString("%n (%n)"), 2, parts);
            text = joined;
        }
        // Headers are cut to 64 characters.
        m_Header.set(text.getUnits(), text.getLength() < 64 ? text.getLength() : 64);
    }
    // m_Header is already up to date at this point, so GetHeaderText is right for inactive panes
    // too.
    if (!m_Active)
        return;
    // Without a label of its own the pane writes the header only as the layer's current pane, or
    // it would replace another pane's text.
    if (m_HeaderLabel != nullptr || (m_Layer != nullptr && m_Layer->GetCurrentPaneHandler() == this))
        cInfoPane::SetHeaderText(m_Header);
}

void cLBPane::Activate(int flags) {
    ActivatePane(flags);
    // For a friends' list on show, the state goes back so that the next ProcessPane rebuilds the
    // entries. The selection set here still uses the index from the present entries, or the top
    // when the player is not listed.
    if (m_DataState == State_Showing && m_Leaderboard != -1 && m_FriendsShown) {
        RequestView();
        if (m_View && m_View->HasData()) {
            m_DataState = State_WaitFriends;
            if (m_ListBox != nullptr)
                m_ListBox->SetSelection(m_Data->m_PlayerIndex != -1 ? m_Data->m_PlayerIndex : 0);
        }
    }
    if (m_Type == 1) {
        m_Data->CreateLocalHighscoreEntries(m_ShownTable);
        SetLocalInfoText();
    } else {
        SetInfoText();
    }
}

void cLBPane::Activated() {
    cInfoPane::Activated();
    if (m_ListBox != nullptr)
        SetScrollbarTarget(&m_ListBox->m_ScrollTarget);
    RefreshHeader();
    if (m_Icon.getLength() > 0) {
        // the named picture in place of the table's, on the pane and the box; the plane's own
        // picture when it is not among the loaded ones
        cGUIQOTexture* icon = KELWidgets::PreloadedTexture(static_cast<const Qo::PureString&>(m_Icon));
        const Qo::SharedPointer<Qo::Texture> texture(icon != nullptr ? icon->GetTexture() : nullptr);
        SetTableIcon(texture);
        if (m_Layer != nullptr)
            m_Layer->SetTableIcon(texture);
    } else if (m_TableID != -1 && m_Layer != nullptr) {
        m_Layer->SetTableIcon(m_TableID);
    }
    // The event goes out only when the screen differs from the last one recorded. The name is
    // stored before the trigger, so a handler already sees the new one.
    if (m_Layer != nullptr && m_Layer->m_SwitchFlag && m_Screen != nullptr &&
        !(Qo::PureString(m_Layer->m_LastSwitchedPane) == m_Screen->GetName())) {
        m_Layer->m_LastSwitchedPane.set(m_Screen->GetName());
        cLeaderboardFilterChangedEvent(m_ShownTable, m_Screen->GetName()).Trigger();
    }
}
