/*
 * Drives two panes that tell the player which score to reach next. ProcessPane is a small state
 * machine: it fetches board data through GetResultServices(), picks a message type and a missing
 * amount, and hands both to SetType, which builds the texts and passes them to the shared
 * ShowTexts of cScoreGoalPane. While a pane is inactive SetType just records the type, so Activate
 * and the evaluated phase force a redraw. The picture beside the texts arrives separately:
 * SetAvatar requests it, ShowAvatarBG puts it on the icon or marks it pending, and CheckAvatar
 * finishes the job on later calls.
 */
#include "KEL_GUI/InfoPane/ChallengePane.h"

#include "App/Applet.h"
#include "App/TableInfoHolder.h"
#include "GUI/Components/GUITextComponents.h"
#include "GUI/GUIQOMovieNodes.h"
#include "KEL_GUI/Components/ComponentHelpers.h"

#include <cstdint>

tAbstractClassRTI cScoreGoalPane::s_ClassRTI(Qo::PureString("cScoreGoalPane"));
QO_RTI_DEFINE(cChallengePane, "cChallengePane");
QO_RTI_DEFINE(cVudavivKingPane, "cVudavivKingPane");

namespace {

// The order must match Text_Top, Text_Bottom and Text_Centre, because ShowTexts uses one index for
// both a text and its label.
const char* const kLabelNodes[3] = {".TopText", ".BottomText", ".CenterText"};

// An empty content root falls back to "Root", so ".TopText" becomes "Root.TopText".
Qo::String PathOf(const Qo::String& contentRoot, const char* below) {
    Qo::String path = contentRoot.getLength() > 0 ? contentRoot : Qo::String("Root");
    path += Qo::PureString(below);
    return path;
}

// a - b without overflow: board values come from outside.
int64_t SaturatingDifference(int64_t a, int64_t b) {
    // With b negative, INT64_MAX + b cannot overflow, so the test itself is well defined. For b =
    // -5 the result saturates once a is above INT64_MAX - 5; a = 100 passes and gives 105.
    if (b < 0 && a > INT64_MAX + b)
        return INT64_MAX;
    // The mirror case: b is positive, so INT64_MIN + b stays in range too.
    if (b > 0 && a < INT64_MIN + b)
        return INT64_MIN;
    return a - b;
}

// The key's text with up to three parameters filling its "%n" in order.
Qo::Ucs2 Formatted(const char* key, int count, const Qo::FormatParameter_Ucs2* parameters) {
    // The parameters refer to texts owned by the caller, which must stay alive until formatArray
    // has run.
    Qo::Ucs2 text;
    const Qo::PureUcs2 templ = KELWidgets::Text(Qo::PureString(key));
    text.formatArray(templ, count, parameters);
    return text;
}

} // namespace

void cScoreGoalPane::OnInitialize(Qo::LoadRepository& repository) {
    cInfoPane::OnInitialize(repository);
    if (m_Screen == nullptr || m_ComponentGroup == nullptr)
        return;
    // Layouts may leave out some of the text nodes. The probe tests the path first, and a missing
    // node keeps its label null, which ShowTexts skips.
    for (int i = 0; i < 3; ++i) {
        cGUIQOMovieNodeOwner probe;
        const Qo::String path = PathOf(m_ContentRoot, kLabelNodes[i]);
        probe.Set(m_Screen->m_Movie, path);
        if (probe.IsValid())
            m_Labels[i] = new cSimpleLabelComponent(m_ComponentGroup, m_Screen->m_Movie, path, i, true);
    }
}

void cScoreGoalPane::SetupNodes() {
    cInfoPane::SetupNodes();
    if (m_Screen == nullptr)
        return;
    m_TopBonus.Set(m_Screen->m_Movie, PathOf(m_ContentRoot, ".TopBonusText"));
    m_Champion.Set(m_Screen->m_Movie, PathOf(m_ContentRoot, ".Champion"));
    m_AvatarBG.Set(m_Screen->m_Movie, PathOf(m_ContentRoot, ".AvatarBG"));
    m_AvatarIcon.Set(m_Screen->m_Movie, PathOf(m_ContentRoot, ".AvatarIcon"));
    m_AvatarBlack.Set(m_Screen->m_Movie, PathOf(m_ContentRoot, ".AvatarBlack"));
}

// Stores the request's result without touching the nodes; a null object or one without a texture
// is handled later as a pending picture.
void cScoreGoalPane::SetAvatar(int64_t onlineId) {
    m_AvatarObject = GetResultServices().GetFriendAvatarTexture(onlineId, 1);
}

using KELWidgets::ShowNode;

// The icon takes the picture at once if its texture exists; otherwise m_AvatarPending leaves the
// work to CheckAvatar. A layout without an icon node still gets its background shown.
void cScoreGoalPane::ShowAvatarBG() {
    if (m_AvatarIcon.IsValid()) {
        m_AvatarIcon.Show();
        ShowNode(m_AvatarBlack, true);
        cGUIQOPlaneNode* icon = m_AvatarIcon.AsPlane();
        if (m_AvatarObject && m_AvatarObject->m_Texture && icon != nullptr) {
            m_AvatarTexture.Set(m_AvatarObject);
            icon->SetTexture(&m_AvatarTexture);
            m_AvatarPending = false;
        } else {
            m_AvatarPending = true;
        }
    }
    ShowNode(m_AvatarBG, true);
}

// Without reset the icon keeps its current texture while hidden. The pending flag is left alone
// here; ResetAvatar clears it.
void cScoreGoalPane::HideAvatarBG(bool reset) {
    if (m_AvatarIcon.IsValid()) {
        if (cGUIQOPlaneNode* icon = m_AvatarIcon.AsPlane(); icon != nullptr && reset)
            icon->SetDefaultTexture(true);
        m_AvatarIcon.Hide();
        ShowNode(m_AvatarBlack, false);
    }
    ShowNode(m_AvatarBG, false);
}

// Does nothing unless a picture is pending on an active pane with an icon. Callers clear m_Loading
// just before this call, so setting it again below keeps the loading mark up for as long as the
// texture is missing.
void cScoreGoalPane::CheckAvatar() {
    if (!m_AvatarPending || !m_Active || !m_AvatarIcon.IsValid())
        return;
    cGUIQOPlaneNode* icon = m_AvatarIcon.AsPlane();
    if (icon == nullptr)
        return;
    if (m_AvatarObject && m_AvatarObject->m_Texture) {
        m_AvatarIcon.Show();
        ShowNode(m_AvatarBG, true);
        ShowNode(m_AvatarBlack, true);
        m_AvatarTexture.Set(m_AvatarObject);
        icon->SetTexture(&m_AvatarTexture);
        m_AvatarPending = false;
    } else {
        icon->SetDefaultTexture(true);
        m_Loading = true;
    }
}

// The order matters: ShowAvatarBG and CheckAvatar gave the icon the address of m_AvatarTexture, so
// the icon goes back to its default picture before that texture is destroyed and the shared object
// released.
void cScoreGoalPane::ResetAvatar() {
    if (m_Screen != nullptr && m_Screen->m_Movie != nullptr)
        HideAvatarBG(true);
    m_AvatarTexture.Destroy();
    m_AvatarObject = Qo::SharedPointer<TextureObject>();
    m_AvatarPending = false;
}

// Passes the content clip area to the text and avatar nodes as their world border, skipping nodes
// the layout lacks. The label nodes are looked up by path on each call, as this class keeps no
// node owner for them.
void cScoreGoalPane::OnPreRender() {
    cGUIQOMovieNodeOwner* clip = GetContentClipArea();
    if (clip == nullptr || !clip->IsValid() || m_Screen == nullptr)
        return;
    for (int i = 0; i < 3; ++i) {
        cGUIQOMovieNodeOwner node;
        node.Set(m_Screen->m_Movie, PathOf(m_ContentRoot, kLabelNodes[i]));
        if (node.IsValid())
            node.SetWorldBorder(*clip, 0);
    }
    for (cGUIQOMovieNodeOwner* node : {&m_TopBonus, &m_Champion, &m_AvatarBG, &m_AvatarIcon, &m_AvatarBlack})
        if (node->IsValid())
            node->SetWorldBorder(*clip, 0);
}

// Replaces the whole display in one go. Empty texts are written as well, so a centre message left
// from an earlier type disappears when top and bottom texts take over.
void cScoreGoalPane::ShowTexts(const Qo::Ucs2 (&texts)[TextCount], bool champion, bool loading, bool avatar) {
    if (avatar)
        ShowAvatarBG();
    else
        HideAvatarBG(true);
    m_ChampionShown = champion;
    if (m_Champion.IsValid()) {
        if (champion)
            m_Champion.Show();
        else
            m_Champion.Hide();
    }
    m_Loading = loading;
    for (int i = 0; i < TextCount; ++i) {
        m_Texts[i] = texts[i];
        // Text_TopBonus is index 3 and has no label component; its node receives the text directly
        // after the loop.
        if (i < 3 && m_Labels[i] != nullptr)
            m_Labels[i]->SetText(texts[i]);
    }
    if (m_TopBonus.IsValid())
        m_TopBonus.SetScaleText(texts[Text_TopBonus], 0, 0);
}

// The keys can be set as class properties, and an empty key yields an empty text instead of a
// lookup.
Qo::Ucs2 cScoreGoalPane::SignedOutText() const {
    const Qo::String& key = GetResultServices().IsInternet() ? m_SignInKey : m_OfflineKey;
    return key.getLength() > 0 ? Qo::Ucs2(KELWidgets::Text(key)) : Qo::Ucs2();
}

// ---- the challenge ------------------------------------------------------------------------------

cChallengePane::cChallengePane() {
    m_SignInKey = Qo::String("CHALLENGER_SIGN_IN");
    m_OfflineKey = Qo::String("CHALLENGER_OFFLINE");
}

void cChallengePane::OnInitialize(Qo::LoadRepository& repository) {
    cScoreGoalPane::OnInitialize(repository);
    m_Type = 0;
}

void cChallengePane::OnPostInitialize() {
    SetupNodes();
    m_DataValid = true;
    m_Loading = true;
    Reset();
}

Qo::Ucs2 cChallengePane::GetHeaderText() const {
    return KELWidgets::Text(Qo::PureString("CHALLENGE_TITLE"));
}

// A pane that was already showing asks for its board with the shorter age limit. If the returned
// view has another timestamp, the next ProcessPane notices and evaluates again. The forced SetType
// follows ActivatePane because it draws nothing while m_Active is false.
void cChallengePane::Activate(int flags) {
    ActivatePane(flags);
    if (m_Phase == Phase_Showing && m_Node)
        m_Node = GetResultServices().GetLBData(m_Leaderboard, kShownMaxAge);
    SetType(m_Type, true);
}

// Type 0 is none of the declared types, so the next SetType with a real one counts as a change.
// Table id -1 makes the next ProcessPane with a valid index adopt its table again.
void cChallengePane::Reset() {
    m_Phase = Phase_Start;
    m_Type = 0;
    m_TableID = -1;
    m_Leaderboard = -1;
    m_Node = Qo::SharedPointer<cFriendsLBNode>();
    m_TimeSeen = 0;
    m_Needed = 0;
    ResetAvatar();
}

// Both ids are saved because Reset clears them; with table id -1, Phase_Start would return without
// asking for a board.
void cChallengePane::ResetKeepingTable() {
    const int table = m_TableID, leaderboard = m_Leaderboard;
    Reset();
    m_TableID = table;
    m_Leaderboard = leaderboard;
}

// An unchanged type returns early unless forced, which lets ProcessPane call this repeatedly at
// little cost. Changed scores or names under the same type therefore need force to become visible.
// Type 0 lands in the default case and shows the loading text.
void cChallengePane::SetType(int type, bool force) {
    if (type == m_Type && !force)
        return;
    m_Type = uint8_t(type);
    if (!m_Active)
        return;
    bool champion = false;
    bool loading = false;
    Qo::Ucs2 texts[TextCount];
    const Qo::SharedPointer<cTableInfoBase> table = gTableInfoHolder.FindTableInfoPtrByContextID(m_TableID);
    const Qo::Ucs2 tableName = table ? table->GetName() : Qo::Ucs2();
    unsigned short scoreUnits[64], neededUnits[64];
    Qo::StaticUcs2 score(scoreUnits, 64), needed(neededUnits, 64);
    getScoreString(m_Opponent.m_Score, score);
    getScoreString(m_Needed, needed);
    const Qo::PureUcs2 name = m_Opponent.m_DisplayName.getPureUcs2();
    switch (type) {
    case Type_Alone:
        texts[Text_Centre] = KELWidgets::Text(Qo::PureString("CHALLENGER_NOFRIENDS"));
        break;
    case Type_Beat: {
        const Qo::FormatParameter_Ucs2 top[] = {name, static_cast<const Qo::PureUcs2&>(score),
                                                static_cast<const Qo::PureUcs2&>(tableName)};
        // If the layout has a bonus node, the top message is split over two nodes. Both halves get
        // the same three parameters, so a translation may use name, score and table name in either
        // part.
        if (HasTopBonus()) {
            texts[Text_Top] = Formatted("CHALLENGER_NEED_SCORE_01_PART1", 3, top);
            texts[Text_TopBonus] = Formatted("CHALLENGER_NEED_SCORE_01_PART2", 3, top);
        } else {
            texts[Text_Top] = Formatted("CHALLENGER_NEED_SCORE_01", 3, top);
        }
        const Qo::FormatParameter_Ucs2 bottom[] = {name, static_cast<const Qo::PureUcs2&>(needed)};
        texts[Text_Bottom] = Formatted("CHALLENGER_NEED_SCORE", 2, bottom);
        break;
    }
    case Type_Leader: {
        const Qo::FormatParameter_Ucs2 top[] = {static_cast<const Qo::PureUcs2&>(score),
                                                static_cast<const Qo::PureUcs2&>(tableName)};
        texts[Text_Top] = Formatted("CHALLENGER_NEED_SCORE_02", 2, top);
        champion = true;
        break;
    }
    case Type_NotRanked:
        texts[Text_Centre] = KELWidgets::Text(Qo::PureString("CHALLENGER_NOT_RANKED_YET"));
        break;
    case Type_SignedOut:
        texts[Text_Centre] = SignedOutText();
        break;
    default:
        texts[Text_Centre] = KELWidgets::Text(Qo::PureString("CHALLENGER_LOAD"));
        loading = true;
        break;
    }
    ShowTexts(texts, champion, loading, type == Type_Beat || type == Type_Leader);
}

// Picks the message from the friends' entries and relies on them running from best to worst. With
// scores 900, 700 and 400 and the player at index 2, the opponent is the 700 entry and 300 points
// are missing. Requires a non-null m_Node, which Phase_Waiting has checked.
void cChallengePane::Evaluate() {
    const cFriendsLBNode& node = *m_Node;
    int count = node.GetCount();
    int own = node.GetOwnIndex();
    // A score of 0 counts as no score, so the player is treated like someone absent from the list.
    if (own >= 0 && own < count && node.GetEntry(own).m_Score == 0)
        own = -1;
    if (own < 0 || own >= count)
        own = -1;
    int type;
    if (own == 0) {
        if (count >= 2) {
            // Entry 0 is the player here: the leader message and the picture show the player's own
            // score and avatar.
            m_Opponent = node.GetEntry(0);
            type = Type_Leader;
        } else {
            type = Type_Alone;
        }
    } else if (own > 0) {
        m_Opponent = node.GetEntry(own - 1);
        const int64_t gap = SaturatingDifference(m_Opponent.m_Score, node.GetEntry(own).m_Score);
        // At least 1 is missing, even on a tie: 700 against 700 gives a gap of 0 and shows 1.
        m_Needed = gap > 1 ? gap : 1;
        type = Type_Beat;
    } else {
        // An unranked player is sent after the weakest entry with a real score. For 900, 700 and 0
        // the loop stops at k = 2, so the opponent has 700 and all 700 points are missing. An
        // empty list leaves k at 0 and means not ranked.
        int k = 0;
        while (k < count && node.GetEntry(k).m_Score >= 1)
            ++k;
        if (k >= 1) {
            m_Opponent = node.GetEntry(k - 1);
            m_Needed = m_Opponent.m_Score > 1 ? m_Opponent.m_Score : 1;
            type = Type_Beat;
        } else {
            type = Type_NotRanked;
        }
    }
    if (type != Type_Beat) {
        m_Type = uint8_t(type);
        if (m_Active)
            SetType(type, true);
    } else {
        // Just recorded: Phase_Evaluated first requests the opponent's picture and then draws,
        // once the pane is active.
        m_Type = Type_Beat;
    }
}

// Called repeatedly; each call advances the phase as far as the data allows. A new table restarts
// the machine, and being offline overrides whatever phase was reached.
void cChallengePane::ProcessPane(bool online, int tableId, int tableIndex) {
    if (tableIndex != -1 && tableId != m_TableID) {
        Reset();
        m_TableID = tableId;
        const Qo::SharedPointer<cTableInfoBase> table = gTableInfoHolder.GetTableInfo(tableIndex);
        m_Leaderboard = table ? table->allTimeLeaderboardId : -1;
        SetTableIcon(tableId);
        // These tables go straight to showing while online. Reset has emptied m_Node, so the
        // refresh in the showing phase is skipped for them.
        if (table && table->type <= 2) {
            SetType(Type_NotRanked);
            m_Phase = Phase_Showing;
        }
    }
    if (!online)
        m_Phase = Phase_Offline;
    switch (m_Phase) {
    case Phase_Start:
        if (m_TableID == -1)
            return;
        m_DataValid = true;
        m_Node = GetResultServices().GetLBData(m_Leaderboard, kMaxAge);
        // The loading text appears just when data is missing; data already at hand falls through
        // and is evaluated within this same call.
        if (!m_Node || !m_Node->HasData())
            SetType(Type_Loading);
        m_Phase = Phase_Waiting;
        [[fallthrough]];
    case Phase_Waiting:
        if (!m_Node || !m_Node->HasData())
            return;
        m_TimeSeen = m_Node->GetTimeStamp();
        Evaluate();
        m_Phase = Phase_Evaluated;
        [[fallthrough]];
    case Phase_Evaluated:
        // The pane may have been inactive since Evaluate ran. A view with a new timestamp makes
        // that result stale, so the next call starts over on the same table.
        if (m_Node && m_Node->GetTimeStamp() != m_TimeSeen) {
            ResetKeepingTable();
            return;
        }
        if (m_Active) {
            if (m_Type == Type_Beat || m_Type == Type_Leader)
                SetAvatar(m_Opponent.m_OnlineId);
            m_Phase = Phase_Showing;
            SetType(m_Type, true);
        }
        return;
    case Phase_Offline:
        // Back online, the machine restarts from Phase_Start on the next call, with the loading
        // text up meanwhile.
        if (online) {
            ResetKeepingTable();
            SetType(Type_Loading);
        } else {
            SetType(Type_SignedOut);
        }
        return;
    default:
        // Cleared before CheckAvatar, which sets it again if the picture is still missing.
        m_Loading = false;
        CheckAvatar();
        if (m_Node && m_Node->GetTimeStamp() != m_TimeSeen) {
            ResetKeepingTable();
            // The reset put the phase back to Phase_Start, so this nested call does not come back
            // to this branch. Evaluating now spares the pane a call without current data.
            ProcessPane(online, tableId, tableIndex);
            return;
        }
        // The newly fetched view is compared with m_TimeSeen on the next call, not in this one.
        if (m_Active && m_Node)
            m_Node = GetResultServices().GetLBData(m_Leaderboard, kShownMaxAge);
        return;
    }
}

// ---- the king -----------------------------------------------------------------------------------

cVudavivKingPane::cVudavivKingPane() {
    m_SignInKey = Qo::String("KING_SIGN_IN");
    m_OfflineKey = Qo::String("KING_OFFLINE");
}

void cVudavivKingPane::OnInitialize(Qo::LoadRepository& repository) {
    cScoreGoalPane::OnInitialize(repository);
    m_Phase = Phase_Start;
    m_Type = 0;
    m_CounterSeen = 0;
}

void cVudavivKingPane::OnPostInitialize() {
    SetupNodes();
    m_DataValid = true;
    m_Loading = true;
    m_TableID = -1;
}

Qo::Ucs2 cVudavivKingPane::GetHeaderText() const {
    return KELWidgets::Text(Qo::PureString("VUDAVIVKING_TITLE"));
}

void cVudavivKingPane::Activate(int flags) {
    ActivatePane(flags);
    SetType(m_Type, true);
}

// Keeps m_TableID, as the king does not depend on the table and the icon is already right. The
// counter is kept too; Phase_Start overwrites it.
void cVudavivKingPane::Reset() {
    m_Phase = Phase_Start;
    m_Type = 0;
    ResetAvatar();
}

// Works like the challenge pane's version: records the type, and draws if the pane is active and
// the type is new or forced.
void cVudavivKingPane::SetType(int type, bool force) {
    if (type == m_Type && !force)
        return;
    m_Type = uint8_t(type);
    if (!m_Active)
        return;
    Qo::Ucs2 texts[TextCount];
    unsigned short kingUnits[64], neededUnits[64];
    Qo::StaticUcs2 king(kingUnits, 64), needed(neededUnits, 64);
    getScoreString(m_King.m_KingScore, king);
    getScoreString(m_Needed, needed);
    bool champion = false;
    bool loading = false;
    switch (type) {
    case Type_Alone:
        texts[Text_Centre] = KELWidgets::Text(Qo::PureString("KING_NEEDS_FRIENDS"));
        break;
    case Type_FriendIsKing: {
        // The parameters refer to their texts: the name must outlive them.
        const Qo::PureUcs2 name = m_King.m_KingName.getPureUcs2();
        const Qo::FormatParameter_Ucs2 top[] = {name, static_cast<const Qo::PureUcs2&>(king)};
        texts[Text_Top] = Formatted("KING_NEED_SCORE_01", 2, top);
        const Qo::FormatParameter_Ucs2 bottom[] = {static_cast<const Qo::PureUcs2&>(needed)};
        texts[Text_Bottom] = Formatted("KING_NEED_SCORE", 1, bottom);
        break;
    }
    case Type_PlayerIsKing: {
        const Qo::FormatParameter_Ucs2 top[] = {static_cast<const Qo::PureUcs2&>(king)};
        texts[Text_Top] = Formatted("KING_NEED_SCORE_02", 1, top);
        champion = true;
        break;
    }
    case Type_NoKing:
        texts[Text_Centre] = KELWidgets::Text(Qo::PureString("KING_NO_KING_YET"));
        break;
    case Type_SignedOut:
        texts[Text_Centre] = SignedOutText();
        break;
    default:
        texts[Text_Centre] = KELWidgets::Text(Qo::PureString("KING_LOAD"));
        loading = true;
        break;
    }
    ShowTexts(texts, champion, loading, type == Type_FriendIsKing || type == Type_PlayerIsKing);
}

void cVudavivKingPane::ProcessPane(bool online, int tableId, int) {
    cResultServices& services = GetResultServices();
    if (!online)
        m_Phase = Phase_Offline;
    // The king does not depend on the table; only the icon follows it.
    if (tableId != m_TableID) {
        m_TableID = tableId;
        SetTableIcon(tableId);
    }
    sKingView view;
    // False means there is no king view to use: Phase_Start then shows the loading text, and later
    // phases keep what they have.
    const bool holder = services.GetKing(view);
    switch (m_Phase) {
    case Phase_Start: {
        m_DataValid = true;
        if (!holder || view.m_State == 2) {
            SetType(Type_Loading);
            return;
        }
        m_CounterSeen = view.m_ChangeCounter;
        int type;
        switch (view.m_State) {
        case 3:
            type = Type_NoKing;
            break;
        case 4:
            type = Type_Alone;
            break;
        case 5:
        case 6: {
            // Returning here leaves the phase at Phase_Start, so the next call tries again.
            if (!view.m_HasData)
                return;
            m_King = view;
            SetAvatar(view.m_KingId);
            const int64_t gap = SaturatingDifference(view.m_KingScore, view.m_OwnScore);
            // A king needs nothing more; anyone else lacks at least 1. King 5000 against own 4200
            // gives 800, and a tie gives 1.
            m_Needed = view.m_State == 6 ? 0 : (gap > 1 ? gap : 1);
            type = view.m_State == 6 ? Type_PlayerIsKing : Type_FriendIsKing;
            break;
        }
        default:
            type = Type_SignedOut;
            break;
        }
        SetType(type);
        m_Phase = Phase_Evaluated;
        return;
    }
    case Phase_Evaluated:
        if (!m_Active)
            return;
        // The forced SetType is what redraws a new score or name when the type stayed the same,
        // since the call in Phase_Start then returned early. A counter that moved in the meantime
        // sends the pane back to Phase_Start instead.
        if (!holder || view.m_ChangeCounter == m_CounterSeen) {
            m_Phase = Phase_Showing;
            SetType(m_Type, true);
        } else {
            m_Phase = Phase_Start;
        }
        return;
    case Phase_Offline:
        if (online)
            Reset();
        else
            SetType(Type_SignedOut);
        return;
    default:
        m_Loading = false;
        CheckAvatar();
        if (!holder)
            return;
        if (view.m_ChangeCounter != m_CounterSeen) {
            // An active pane evaluates the new view immediately and keeps its old texts until they
            // are replaced. An inactive one drops its picture and starts over on a later call.
            if (m_Active) {
                m_Phase = Phase_Start;
                ProcessPane(online, tableId, -1);
            } else {
                Reset();
            }
            return;
        }
        services.UpdateKingIfNeed(kMaxAge);
        return;
    }
}
