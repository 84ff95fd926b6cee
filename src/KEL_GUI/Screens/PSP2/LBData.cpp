/*
 * Fills the rows of a leaderboard list from a score viewer and lays out their texts in the nodes
 * of a movie. A category collects or creates the row components for the numbered row nodes, and
 * its SetupRow turns a list index into a viewer entry, a loading row or an empty row. PostUpdate
 * then lines up the rank column over the bound rows, so it belongs after the rows are filled. An
 * online category keeps its own board, filter and country, and holds board and filter back from
 * the viewer while disabled. The viewer comes from replaceable screen services with an offline
 * default.
 */
#include "KEL_GUI/Screens/PSP2/LBData.h"

#include "App/Applet.h"
#include "App/TableInfoHolder.h"
#include "GUI/GUIQOTextNodes.h"
#include "GUI/RenderableTextObject.h"
#include "KEL_GUI/Components/ComponentHelpers.h"
#include "KEL_GUI/KELGUILog.h"
#include "KEL_GUI/Screens/PSP2/LBScreen.h"

tAbstractClassRTI cBasicLeaderboardDataRow::s_ClassRTI(Qo::PureString("cBasicLeaderboardDataRow"));
tAbstractClassRTI
    cBasicLeaderboardDataDefaultRow::s_ClassRTI(Qo::PureString("cBasicLeaderboardDataDefaultRow"));
QO_RTI_DEFINE(cPSOnlineLBDataRow, "cPSOnlineLBDataRow");
tAbstractClassRTI cBasicLeaderboardData::s_ClassRTI(Qo::PureString("cBasicLeaderboardData"));
QO_RTI_DEFINE(cOnlineHighscoreData, "cOnlineHighscoreData");

namespace {

// The offline viewer: an empty board that never loads.
class cEmptyLBScoreViewer : public cLBScoreViewer {
public:
    bool SetScoreboardID(int32_t id) override {
        m_Id = id;
        return true;
    }
    int32_t GetScoreboardID() const override { return m_Id; }
    bool SetFilter(int filter) override {
        m_Filter = filter;
        return true;
    }
    int GetFilter() const override { return m_Filter; }
    bool SetMyCountry(bool flag) override {
        m_MyCountry = flag;
        return true;
    }
    bool GetMyCountry() const override { return m_MyCountry; }
    int32_t GetScoreboardSize() const override { return 0; }
    int32_t GetVersion() const override { return 0; }
    bool IsLoading() const override { return false; }
    const PlatformLib::ScoreboardEntry* GetEntry(int) const override { return nullptr; }
    int32_t GetUserRank() const override { return -1; }
    void Reset() override {}

private:
    int32_t m_Id = -1;
    int m_Filter = -1;
    bool m_MyCountry = false;
};

// Not deleted here: whoever sets it keeps ownership and must clear it before the object goes.
cLBScreenServices* gLBScreenServices = nullptr;

// The lower size limit handed over with a node's own font size when a text is scaled or a player
// name is laid out.
constexpr float kMinFontSize = 12.0f;

// Null when the node has no text node or that has no text object yet; the callers below test for
// it, so a movie may leave out a text.
cRenderableTextObject* TextOf(const cGUIQOMovieNodeOwner& owner) {
    cGUIQOTextNode* node = KELWidgets::TextNodeOf(owner);
    return node != nullptr ? node->m_TextObject : nullptr;
}

// Lays out without scaling; the rows use it only to blank a text, where there is nothing to fit.
void LayOut(const cGUIQOMovieNodeOwner& owner, const Qo::PureUcs2& text, int vertical, int horizontal) {
    if (cRenderableTextObject* object = TextOf(owner))
        object->SetText(text, vertical, horizontal, 1.0f, true, 0.0f);
}

// Starts from the node's own font size each time, so a long text that was scaled down does not
// leave the next, shorter one small.
void LayOutScaled(const cGUIQOMovieNodeOwner& owner, const Qo::PureUcs2& text, int vertical, int horizontal) {
    cGUIQOTextNode* node = KELWidgets::TextNodeOf(owner);
    if (node == nullptr || node->m_TextObject == nullptr)
        return;
    node->m_TextObject->SetScaleText(text, vertical, horizontal, node->m_FontSize, kMinFontSize, 1.0f, true,
                                     0.0f);
}

// A text in its node's selection colour (on) or its normal colour, with the node's alpha.
void SetLook(const cGUIQOMovieNodeOwner& owner, bool on) {
    cGUIQOTextNode* node = KELWidgets::TextNodeOf(owner);
    if (node == nullptr || node->m_TextObject == nullptr)
        return;
    node->m_TextObject->SetColor(on ? node->GetSelectionColor() : node->GetColor());
    node->m_TextObject->SetAlpha(node->m_Alpha);
}

// Lets a row treat its backgrounds, avatar and meta nodes as optional: an unbound owner is passed
// over.
void ShowIf(cGUIQOMovieNodeOwner& owner, bool show) {
    if (!owner.IsValid())
        return;
    if (show)
        owner.Show();
    else
        owner.Hide();
}

} // namespace

Qo::SharedPointer<cLBScoreViewer> cLBScreenServices::CreateViewer(int) {
    return Qo::SharedPointer<cLBScoreViewer>(new cEmptyLBScoreViewer);
}

// The default is made on the first call, so the services can be used before anything was set, and
// a null pointer set later leads back to it.
cLBScreenServices& GetLBScreenServices() {
    static cLBScreenServices offline;
    return gLBScreenServices != nullptr ? *gLBScreenServices : offline;
}

void SetLBScreenServices(cLBScreenServices* services) {
    gLBScreenServices = services;
}

// ---- rows -------------------------------------------------------------------------------------------

void cBasicLeaderboardDataRow::Activate() {
    m_Flags |= GUI::ComponentFlag_Active;
    if (m_NodeOwner.IsValid())
        m_NodeOwner.Show();
}

// Only clears the flag and leaves the node visible; Deactivated hides it. That split leaves room
// for the row to stay on screen between the two calls.
void cBasicLeaderboardDataRow::Deactivate() {
    m_Flags &= ~uint32_t(GUI::ComponentFlag_Active);
}

void cBasicLeaderboardDataRow::Deactivated() {
    m_Flags &= ~uint32_t(GUI::ComponentFlag_Active);
    if (m_NodeOwner.IsValid() && m_NodeOwner.IsVisible())
        m_NodeOwner.Hide();
}

void cBasicLeaderboardDataDefaultRow::SetupNodes() {
    // The order is used by index elsewhere: 0 and 2 are the texts that SetFocused recolours, 1 and
    // 3 the flags that it leaves alone.
    static const char* const meta[4] = {"MetaTextF", "MetaFlagF", "MetaTextB", "MetaFlagB"};
    KELWidgets::BindBelow(m_NodeOwner, m_BackgroundOn, "BackgroundOn");
    KELWidgets::BindBelow(m_NodeOwner, m_BackgroundOff, "BackgroundOff");
    KELWidgets::BindBelow(m_NodeOwner, m_Rank, "NamePlate.Rank");
    KELWidgets::BindBelow(m_NodeOwner, m_Name, "NamePlate.Name");
    KELWidgets::BindBelow(m_NodeOwner, m_Score, "Score.Number");
    KELWidgets::BindBelow(m_NodeOwner, m_Avatar, "Avatar");
    for (int i = 0; i < 4; ++i)
        KELWidgets::BindBelow(m_NodeOwner, m_Meta[i], meta[i]);
    // A row without a node holds no content, so the state from its former node must not survive.
    // With a valid node the state is kept, and the texts have to be laid out again by the next
    // fill.
    if (!m_NodeOwner.IsValid())
        m_State = State_None;
}

void cBasicLeaderboardDataDefaultRow::BindTo(const Qo::SharedPointer<cGUIQOMovie>& movie,
                                             cGUIQOMovieNode* node) {
    // Either way SetupNodes follows, since the child owners still refer to the nodes of the former
    // binding.
    if (node == nullptr)
        m_NodeOwner.Invalidate();
    else
        m_NodeOwner.Set(movie, node);
    SetupNodes();
}

void cBasicLeaderboardDataDefaultRow::HideExtras() {
    ShowIf(m_Avatar, false);
    for (cGUIQOMovieNodeOwner& meta : m_Meta)
        ShowIf(meta, false);
}

// Ranks count from 1: 12 gives "12.", while 0 or a negative rank leaves the text blank. The blank
// is laid out too, or the former rank would stay visible in a reused row.
void cBasicLeaderboardDataDefaultRow::SetRank(int rank) {
    m_RankText.setLength(0);
    if (rank > 0)
        m_RankText.format(Qo::PureString("%n."), rank);
    LayOutScaled(m_Rank, m_RankText, 2, 4);
}

void cBasicLeaderboardDataDefaultRow::SetScore(long long score) {
    unsigned short buffer[256];
    Qo::StaticUcs2 text(buffer, 256);
    // The string is built in a local buffer and then cut to the capacity of m_ScoreText, so the
    // member never gets a length beyond its storage.
    getScoreString(score, text, kScoreLimit);
    const int n = text.getLength() < m_ScoreText.getCapacity() ? text.getLength() : m_ScoreText.getCapacity();
    for (int i = 0; i < n; ++i)
        m_ScoreText.getBuffer()[i] = text.getUnits()[i];
    m_ScoreText.setLength(n);
    LayOutScaled(m_Score, m_ScoreText, 2, 5);
}

// Leaves the backgrounds and colours alone; the caller finishes with SetFocused, which needs the
// State_Data set here if the row was empty before.
void cBasicLeaderboardDataDefaultRow::SetRowData(int rank, const Qo::PureUcs2& name, long long score) {
    SetRank(rank);
    const int n = name.getLength() < m_NameText.getCapacity() ? name.getLength() : m_NameText.getCapacity();
    for (int i = 0; i < n; ++i)
        m_NameText.getBuffer()[i] = name.getUnits()[i];
    m_NameText.setLength(n);
    cGUIQOTextNode* node = KELWidgets::TextNodeOf(m_Name);
    // A player's name goes through its own layout call instead of LayOutScaled, yet with the
    // node's alignment and the same minimum size.
    if (node != nullptr && node->m_TextObject != nullptr)
        node->m_TextObject->SetPlayerName(m_NameText, node->m_VAlign, node->m_HAlign, node->m_FontSize,
                                          kMinFontSize, false, false, 1.0f, true, 0.0f);
    SetScore(score);
    HideExtras();
    m_State = State_Data;
}

// Shows the position with the loading text in place of the name and a blank score. The position is
// the expected rank, so the column already has its numbers before the entries arrive.
void cBasicLeaderboardDataDefaultRow::SetLoadingRow(int position) {
    SetRank(position);
    const Qo::PureUcs2 loading = KELWidgets::Text(Qo::PureString("LOADING"));
    const int n =
        loading.getLength() < m_NameText.getCapacity() ? loading.getLength() : m_NameText.getCapacity();
    for (int i = 0; i < n; ++i)
        m_NameText.getBuffer()[i] = loading.getUnits()[i];
    m_NameText.setLength(n);
    cGUIQOTextNode* node = KELWidgets::TextNodeOf(m_Name);
    if (node != nullptr)
        LayOutScaled(m_Name, m_NameText, node->m_VAlign, node->m_HAlign);
    m_ScoreText.setLength(0);
    LayOut(m_Score, m_ScoreText, 2, 5);
    HideExtras();
    m_State = State_Loading;
}

// Blanks the texts and hides both backgrounds. m_Focused is cleared directly because
// SetFocused(false) would show the "off" background again.
void cBasicLeaderboardDataDefaultRow::SetEmpty() {
    m_RankText.setLength(0);
    m_NameText.setLength(0);
    m_ScoreText.setLength(0);
    LayOut(m_Rank, m_RankText, 2, 4);
    LayOut(m_Name, m_NameText, 2, 4);
    LayOut(m_Score, m_ScoreText, 2, 5);
    ShowIf(m_BackgroundOn, false);
    ShowIf(m_BackgroundOff, false);
    HideExtras();
    m_Focused = false;
    m_State = State_Empty;
}

void cBasicLeaderboardDataDefaultRow::SetFocused(bool on) {
    // An empty row has both backgrounds hidden and must stay so; a fill has to change the state
    // before the row can be lit.
    if (m_State == State_Empty)
        return;
    m_Focused = on;
    SetLook(m_Rank, on);
    SetLook(m_Name, on);
    SetLook(m_Score, on);
    SetLook(m_Meta[0], on);
    SetLook(m_Meta[2], on);
    ShowIf(m_BackgroundOn, on);
    ShowIf(m_BackgroundOff, !on);
}

void cBasicLeaderboardDataDefaultRow::UpdateClipArea(const cGUIQOMovieNodeOwner& clip) {
    if (!clip.IsValid())
        return;
    // Lists the nodes bound in SetupNodes. A node added there needs a place here too, or it gets
    // no clip border and can show outside the list area.
    cGUIQOMovieNodeOwner* owners[] = {&m_BackgroundOn, &m_BackgroundOff, &m_Rank,    &m_Name,    &m_Score,
                                      &m_Meta[0],      &m_Meta[1],       &m_Meta[2], &m_Meta[3], &m_Avatar};
    for (cGUIQOMovieNodeOwner* owner : owners)
        if (owner->IsValid())
            owner->SetWorldBorder(clip, 0);
}

float cBasicLeaderboardDataDefaultRow::GetMinRankWidth() {
    cRenderableTextObject* rank = TextOf(m_Rank);
    if (rank == nullptr)
        return 0.0f;
    // Laid out once to measure, then the row's own rank again.
    LayOutScaled(m_Rank, Qo::PureUcs2(Qo::EmbeddedUcs2<8>("000.")), 2, 4);
    // Read before the second layout, which overwrites m_TextInfo with the measurements of the
    // row's real rank.
    const float width = rank->m_TextInfo.m_Width;
    LayOutScaled(m_Rank, m_RankText, 2, 4);
    return width;
}

// A hidden or blank rank counts as 0, so loading or empty rows without a number do not widen the
// column.
float cBasicLeaderboardDataDefaultRow::GetRankWidth() const {
    if (!m_Rank.IsValid() || !m_Rank.IsVisible())
        return 0.0f;
    const cRenderableTextObject* rank = TextOf(m_Rank);
    return rank != nullptr && m_RankText.getLength() > 0 ? rank->m_TextInfo.m_Width : 0.0f;
}

void cBasicLeaderboardDataDefaultRow::SetRankWidth(float width) {
    if (!m_Rank.IsValid() || !m_Rank.IsVisible())
        return;
    cRenderableTextObject* rank = TextOf(m_Rank);
    if (rank == nullptr)
        return;
    // Offsets are taken relative to half the box width. With a box of 60, a column of 40 and a
    // text of 25 the offset is 40 - 25 - 30 = -15; a text of 10 gets 0. Offset plus text width is
    // 10 in both cases, so the right ends of the ranks line up.
    const float half = rank->m_BoxWidth / 2;
    rank->m_TextOffset.x = width - rank->m_TextInfo.m_Width - half;
    KELWidgets::PlaceText(m_Rank);
    if (cRenderableTextObject* name = TextOf(m_Name)) {
        // The name begins kNameGap after the column's right end. It uses half of the rank's box,
        // not of its own, so that both texts share one reference.
        name->m_TextOffset.x = width - half + kNameGap;
        KELWidgets::PlaceText(m_Name);
    }
}

void cPSOnlineLBDataRow::SetData(const PlatformLib::ScoreboardEntry* entry, int index, int32_t, bool,
                                 bool loading) {
    m_Highlighted = false;
    // A missing entry is treated like a running load, so a gap in the viewer's data shows as a
    // loading row instead of keeping the former player.
    if (entry != nullptr && !loading) {
        Qo::EmbeddedUcs2<32> name;
        const Qo::PureString utf8 = entry->name.Get();
        name.setAsUtf8(utf8.getText(), utf8.getLength());
        m_OnlineID = entry->user;
        SetRowData(entry->rank, name, entry->score);
        const PlatformLib::OnlineID own = GetLBScreenServices().GetUserOnlineID();
        // An own id of -1 means there is no user to match; without that test, entries with id -1
        // would be marked as the player's.
        m_Highlighted = own.id != -1 && own.id == entry->user.id;
    } else {
        // The list index counts from 0 and the shown position from 1: index 0 gives "1.".
        SetLoadingRow(index + 1);
        // Clears the former player's id, as the row object is reused for other entries.
        m_OnlineID = PlatformLib::OnlineID();
    }
    // Comes last because both fills set the state that SetFocused checks. The player's own entry
    // gets the selected look here.
    SetFocused(m_Highlighted);
}

// ---- categories -------------------------------------------------------------------------------------

void cBasicLeaderboardData::SetRowClass(const Qo::String& name) {
    cClassRTIBase* record = cClassRTIRegistry::GetInstance()->GetClass(name);
    if (record == nullptr)
        KELGUILogWarning("leaderboards: no row class %n", static_cast<const Qo::PureString&>(name));
    m_RowClass = record;
}

int cBasicLeaderboardData::Initialize(GUI::cGUIComponentGroup& group, GUI::cGUITouchHandler& touch,
                                      cGUIQOMovieNodeOwner& owner) {
    // OnMovieChanged keeps a focus that still fits; a fresh start drops it afterwards.
    const int rows = OnMovieChanged(group, touch, owner);
    m_FocusedRow = -1;
    m_RankWidth = -1.0f;
    return rows;
}

// Matches rows to the movie's nodes by position: existing components are reused first, missing
// ones are created, and surplus ones are unbound. The result is the number of rows that have a
// node.
int cBasicLeaderboardData::OnMovieChanged(GUI::cGUIComponentGroup& group, GUI::cGUITouchHandler&,
                                          cGUIQOMovieNodeOwner& owner) {
    if (owner.IsValid())
        m_ClipArea.Set(owner.m_Movie, Qo::PureString("Root.Leaderboards.ClipArea"));
    else
        m_ClipArea.Invalidate();
    // The rows the group already holds, in group order.
    Qo::DynamicArray<cBasicLeaderboardDataRow*> collected;
    for (int i = 0; i < group.GetComponentCount(); ++i) {
        GUI::cGUIComponent* component = group.GetComponentByIndex(i, nullptr);
        if (component != nullptr &&
            cObjectPtr(component, component->GetClass()).IsInstanceOf(&cBasicLeaderboardDataRow::s_ClassRTI))
            collected.add(static_cast<cBasicLeaderboardDataRow*>(component));
    }
    m_Rows.removeAll();
    int bound = 0;
    // Node names count from 1 without gaps; the first missing one ends the search, so a later row
    // node after a gap is not found.
    for (;; ++bound) {
        Qo::EmbeddedString<16> name;
        name.format(Qo::PureString("Row%n"), Qo::fs32(bound + 1, 2, 2));
        cGUIQOMovieNode* node = owner.IsValid()
                                    ? owner.FindNodeByName(Qo::PureString(name.getText(), name.getLength()))
                                    : nullptr;
        if (node == nullptr)
            break;
        cBasicLeaderboardDataRow* row = bound < collected.getCount() ? collected[bound] : nullptr;
        if (row == nullptr) {
            cObjectPtr object = m_RowClass != nullptr ? m_RowClass->CreateObject() : cObjectPtr();
            // Without a row class, or with one of the wrong kind, the rows bound so far are kept
            // and the search stops.
            if (!object.IsInstanceOf(&cBasicLeaderboardDataRow::s_ClassRTI)) {
                object.Delete();
                break;
            }
            row = static_cast<cBasicLeaderboardDataRow*>(object.object);
            row->m_ID = bound;
            group.AddComponent(row);
        }
        row->SetNode(owner.m_Movie, node);
        row->SetupNodes();
        row->m_Bound = true;
        m_Rows.add(row);
    }
    // Surplus rows stay in the group without a node, ready for a movie with more rows. With 10
    // collected and 8 bound, the rows at 9 and 8 are released here.
    for (int i = collected.getCount() - 1; i >= bound; --i) {
        collected[i]->SetNode(owner.m_Movie, static_cast<cGUIQOMovieNode*>(nullptr));
        collected[i]->SetupNodes();
        collected[i]->m_Bound = false;
    }
    // With no rows left this gives -1, which the other methods read as no focus.
    if (m_FocusedRow >= m_Rows.getCount())
        m_FocusedRow = m_Rows.getCount() - 1;
    // The other movie's rank texts have their own size: the narrowest column is measured again.
    m_RankWidth = -1.0f;
    KELWidgets::BindBelow(owner, m_EmptyText, "EmptyText");
    return m_Rows.getCount();
}

// Measures first and places afterwards, because the column must be as wide as the widest rank
// before a row can be aligned. With a minimum of 38 and ranks of 20 and 45 wide, each row gets 45.
void cBasicLeaderboardData::PostUpdate() {
    if (m_Rows.getCount() > 0) {
        // A negative width means not yet measured. The measurement lays out a text twice, so it is
        // done once per movie and kept.
        if (m_RankWidth < 0.0f)
            m_RankWidth = m_Rows[0]->GetMinRankWidth();
        float width = m_RankWidth;
        for (int i = 0; i < m_Rows.getCount(); ++i)
            if (m_Rows[i]->GetRankWidth() > width)
                width = m_Rows[i]->GetRankWidth();
        for (int i = 0; i < m_Rows.getCount(); ++i)
            m_Rows[i]->SetRankWidth(width);
    }
    if (m_EmptyText.IsValid()) {
        // While an online category loads, GetDataSize is padded with loading rows, so this text
        // does not flash up before the result is known.
        if (GetDataSize() > 0) {
            m_EmptyText.Hide();
        } else {
            m_EmptyText.Show();
            cGUIQOTextNode* node = KELWidgets::TextNodeOf(m_EmptyText);
            if (node != nullptr)
                LayOutScaled(m_EmptyText, GetEmptyText(), node->m_VAlign, node->m_HAlign);
        }
    }
}

// Takes the light from the former row before moving on. The new row is remembered even when its
// index has no data, but it is lit only for an index within the data.
void cBasicLeaderboardData::SetFocused(GUI::cGUIComponentGroup&, int row, int index) {
    if (m_FocusedRow >= 0 && m_FocusedRow < m_Rows.getCount())
        m_Rows[m_FocusedRow]->SetFocused(false);
    m_FocusedRow = row;
    if (row >= 0 && row < m_Rows.getCount() && index >= 0 && index < GetDataSize())
        m_Rows[row]->SetFocused(true);
}

void cBasicLeaderboardData::UpdateClipArea() {
    for (int i = 0; i < m_Rows.getCount(); ++i)
        m_Rows[i]->UpdateClipArea(m_ClipArea);
    if (m_EmptyText.IsValid() && m_ClipArea.IsValid())
        m_EmptyText.SetWorldBorder(m_ClipArea, 0);
}

// The base category has no use for the overlay or its button, so it puts both away.
void cBasicLeaderboardData::SetFBOverlay(cGUIQOMovieNodeOwner& overlay, cBasicGUIComponent* connectButton) {
    if (overlay.IsValid())
        overlay.Hide();
    if (connectButton != nullptr)
        connectButton->Deactivate();
}

// The viewer is made from the services set at this moment; services set later do not replace it,
// so they have to be in place before categories are created.
cOnlineHighscoreData::cOnlineHighscoreData() : m_Viewer(GetLBScreenServices().CreateViewer(PageSize)) {}

int cOnlineHighscoreData::GetDataSize() const {
    if (!m_Viewer)
        return 0;
    int size = m_Viewer->GetScoreboardSize();
    // During a load the list is filled up to its visible rows: 3 known entries in a list of 8 rows
    // give 8, and the remaining rows can show the loading text. Afterwards the true size counts
    // again.
    if (m_Viewer->IsLoading() && m_ListBox != nullptr && size < m_ListBox->m_Desc.m_Rows)
        size = m_ListBox->m_Desc.m_Rows;
    return size;
}

void cOnlineHighscoreData::SetupRow(GUI::cGUIComponentGroup&, int row, int index, bool focused) {
    if (row < 0 || row >= m_Rows.getCount())
        return;
    // Also covers a missing viewer: the size is then 0, no index passes, and the viewer is not
    // touched in the other branch.
    if (index < 0 || index >= GetDataSize())
        m_Rows[row]->SetEmpty();
    else
        m_Rows[row]->SetData(m_Viewer->GetEntry(index + 1), index, m_ScoreboardID, focused,
                             m_Viewer->IsLoading());
    if (focused)
        m_FocusedRow = row;
}

bool cOnlineHighscoreData::OnButtonEvent(GUI::sButtonEventData& event) {
    // Choosing a row opens nothing here; the press stays with the list.
    return event.button == 2 && (event.flags & 3) == 0 && m_FocusedRow >= 0 &&
           m_FocusedRow < m_Rows.getCount();
}

void cOnlineHighscoreData::OnPostSerialize() {
    // Only warns, and once per category however often it is serialized; OnTableChanged is what
    // gives such a type board -1.
    if ((m_Type == Type_Weekly || m_Type == Type_Unset || m_Type > Type_Fixed) && !m_TypeLogged) {
        KELGUILogWarning("leaderboards: category %n has type %n, which names no board",
                         m_NameKey.getPureString(), int(m_Type));
        m_TypeLogged = true;
    }
}

void cOnlineHighscoreData::SelectTop() {
    if (m_ListBox != nullptr)
        m_ListBox->SetSelection(0);
}

void cOnlineHighscoreData::Activate(int flags) {
    // This value leaves selection, viewer and pending jump as they are.
    if (flags == 255)
        return;
    m_JumpPending = true;
    SelectTop();
    if (m_Viewer)
        m_Viewer->Reset();
}

// Does work only when the viewer's version has moved, then carries out the jump to the player's
// own rank that a reset left pending.
void cOnlineHighscoreData::Update() {
    if (!m_Viewer || m_Viewer->GetVersion() == m_Revision)
        return;
    // Recorded even while loading, so the jump relies on the viewer changing its version again
    // when the load ends.
    m_Revision = m_Viewer->GetVersion();
    if (m_Viewer->IsLoading() || !m_JumpPending)
        return;
    if (m_Filter == 2) {
        // Cleared before the rank is known to be usable: a player without a rank gets no second
        // try, and later versions do not pull the selection away from where the user has moved it.
        m_JumpPending = false;
        const int rank = m_Viewer->GetUserRank();
        if (rank >= 1 && GetDataSize() >= rank && m_ListBox != nullptr) {
            // Rank 1 is list index 0. The list is refreshed only while active; otherwise the
            // selection alone is stored.
            m_ListBox->SetSelection(rank - 1);
            if (m_ListBox->IsFlagSet(GUI::ComponentFlag_Active))
                m_ListBox->Refresh();
        }
    }
}

void cOnlineHighscoreData::Enable() {
    if (m_Enabled)
        return;
    m_Enabled = true;
    // Without a board or a filter there is nothing to ask for; the setters pass the missing value
    // on once the category is enabled.
    if (!m_Viewer || m_ScoreboardID == -1 || m_Filter == -1)
        return;
    // The viewer already has this board and filter, so the selection is kept and no new load is
    // asked for. The country needs no comparison, as SetMyCountry hands it over even while
    // disabled.
    if (m_Viewer->GetScoreboardID() == m_ScoreboardID && m_Viewer->GetFilter() == m_Filter)
        return;
    m_Viewer->SetScoreboardID(m_ScoreboardID);
    m_Viewer->SetFilter(m_Filter);
    m_Viewer->SetMyCountry(m_MyCountry);
    m_JumpPending = true;
    ++m_ResetCount;
    SelectTop();
}

void cOnlineHighscoreData::Disable() {
    m_Enabled = false;
}

// Stored in any case; while disabled it stops there and Enable hands it to the viewer later, so a
// category out of use starts no queries.
void cOnlineHighscoreData::SetFilter(int filter) {
    m_Filter = filter;
    if (!m_Enabled || !m_Viewer)
        return;
    m_Viewer->SetFilter(filter);
    ++m_ResetCount;
    SelectTop();
    m_JumpPending = true;
}

void cOnlineHighscoreData::SetScoreboardID(int32_t id) {
    m_ScoreboardID = id;
    if (!m_Enabled || !m_Viewer)
        return;
    m_Viewer->SetScoreboardID(id);
    m_JumpPending = true;
    ++m_ResetCount;
    // The former selection belongs to another board's entries, so the list goes back to the top
    // until Update can jump.
    SelectTop();
}

void cOnlineHighscoreData::SetMyCountry(bool flag) {
    m_MyCountry = flag;
    ++m_ResetCount;
    if (m_Viewer)
        m_Viewer->SetMyCountry(flag);
}

// Picks the board for the table and passes it on. A fixed category keeps its m_LBID for any table,
// and so does a table id of -1 for the known types; even an unchanged board goes through
// SetScoreboardID, which resets the list.
void cOnlineHighscoreData::OnTableChanged(int tableId, int tableIndex) {
    const bool known =
        m_Type == Type_AllTime || m_Type == Type_AllTime2 || m_Type == Type_Multi || m_Type == Type_Fixed;
    if (!known) {
        // A type that names no board shows nothing.
        m_LBID = -1;
    } else if (tableId >= 0) {
        // An index outside the table list leaves the current board in place, without a reset.
        if (tableIndex < 0 || tableIndex >= gTableInfoHolder.GetTableInfoCount())
            return;
        const Qo::SharedPointer<cTableInfoBase> entry = gTableInfoHolder.GetTableInfo(tableIndex);
        if (m_Type == Type_AllTime || m_Type == Type_AllTime2)
            m_LBID = entry->allTimeLeaderboardId;
        else if (m_Type == Type_Multi)
            m_LBID = entry->multiLeaderboardId;
    } else if (tableId < -1 && m_Type == Type_AllTime && m_Screen != nullptr) {
        const cLBScreenExtraTableListEntry* extra = m_Screen->FindExtraEntry(tableId);
        if (extra != nullptr)
            m_LBID = extra->m_AllTimeLBID;
    }
    SetScoreboardID(m_LBID);
}

Qo::PureUcs2 cOnlineHighscoreData::GetName() const {
    if (m_NameKey.getLength() == 0)
        return KELWidgets::EmptyText();
    return KELWidgets::Text(m_NameKey.getPureString());
}

// Filter 2 has its own text about missing friends, 0 and 1 share the one for an unranked board,
// and an unset filter such as -1 shows nothing.
Qo::PureUcs2 cOnlineHighscoreData::GetEmptyText() const {
    if (m_Filter == 2)
        return KELWidgets::Text(Qo::PureString("SBNOFRIENDS"));
    if (m_Filter == 0 || m_Filter == 1)
        return KELWidgets::Text(Qo::PureString("LBNOTRANKEDYET"));
    return KELWidgets::EmptyText();
}
