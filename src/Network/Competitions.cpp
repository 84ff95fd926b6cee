/*
 * Builds one sorted list of target scores from the profile's table scores and the friends' boards,
 * and tells which target lies just ahead of a score or was just passed. Update has to run before
 * the searches, because both walk the list it rebuilds and depend on its ascending order;
 * currentIndex carries the shown target from one rebuild to the next. The boards come from
 * FriendsLBInfoHolder, which hands out what it has and fetches later, so friends' targets can
 * appear after a game has begun. Each competition makes its own texts, and the score counter
 * decides when the HUD's text has to be remade.
 */
#include "Network/Competitions.h"

#include "App/Applet.h"
#include "App/ScoreListHandler.h"
#include "App/StringTable.h"
#include "App/TableInfo.h"
#include "App/UserProfile.h"
#include "Network/FriendsLBInfoHolder.h"
#include "Network/Net.h"
#include "Network/OnlineSeams.h"

namespace {

const int64_t kSuperScale = 1000000;
// Seconds after which the friends' boards are fetched again while a game runs.
const float kBoardAge = 300.0f;
// Own records show only within about 10 % of them (single precision, as the table shows it).
const float kOwnRecordShare = 0.899999f;

// (value + 1) x 1,000,000: the table score that beats a super-score board value.
int64_t superTarget(int64_t value) {
    // Adding 1 first asks for the next full step: a board value of 41 becomes 42 x 1,000,000 =
    // 42,000,000. The unknown value -1 becomes 0, which leaves nothing to reach.
    return ScoreMath::Mul(ScoreMath::Add(value, 1), kSuperScale);
}

// Indexed by eKind, so the order must follow the enum; a new kind also needs the bounds in TextKey
// raised.
const char* const kKindNames[9] = {"OWN_ALLTIME",         "OWN_WEEKLY",          "OWN_SUPERSCORE",
                                   "OWN_TOURNAMENT",      "OPPONENT_ALLTIME",    "OPPONENT_WEEKLY",
                                   "OPPONENT_SUPERSCORE", "OPPONENT_TOURNAMENT", "OPPONENT_LOCAL"};

// The GUI table's text of a key; the key itself before the table exists.
Qo::Ucs2 lookUp(const Qo::PureString& key) {
    if (StringTable::sInstance)
        return Qo::Ucs2(StringTable::sInstance->getData(Qo::ConstString(key)));
    Qo::Ucs2 text;
    text.set(key.getText(), key.getLength());
    return text;
}

Qo::PureUcs2 emptyText() {
    return StringTable::sInstance ? Qo::PureUcs2(StringTable::sInstance->empty) : Qo::PureUcs2();
}

// A score with thousands separators, never shortened.
struct ScoreText {
    unsigned short units[40];
    Qo::StaticUcs2 text{units, 40};
    explicit ScoreText(int64_t value) { getScoreString(value, text, noMillions); }
};

Qo::Ucs2 formatted(const Qo::PureString& key, int count, const Qo::FormatParameter_Ucs2* parameters) {
    const Qo::Ucs2 pattern = lookUp(key);
    Qo::Ucs2 out;
    out.formatArray(pattern, count, parameters);
    return out;
}

} // namespace

Qo::EmbeddedString<48> CompetitionHandler::Competition::TextKey(const char* prefix, int kind, int line) {
    Qo::EmbeddedString<48> key;
    if (kind >= 0 && kind < 9)
        key.format(Qo::PureString("CH_%n%n_%n"), prefix, kKindNames[kind], line);
    return key;
}

// The texts address their parameters by place, so the order is fixed for each prefix: position is
// the fourth parameter of a "CONG_" text but the fifth of an "ATTEMPT_" text.
Qo::Ucs2 CompetitionHandler::Competition::GetDescTop(bool beaten, long long score) {
    const Qo::PureUcs2 who = name.getPureUcs2();
    const int zero = 0;
    if (beaten) {
        const Qo::FormatParameter_Ucs2 p[] = {who, zero, zero, position};
        return formatted(TextKey("CONG_", kind, 0), 4, p);
    }
    // What is shown and what remains can be in different units: for a super score the shown value
    // is the board's, while the rest is in table points. A target of 5,000,000 at a score of
    // 4,200,000 leaves 800,000.
    const ScoreText shown(shownValue), remaining(ScoreMath::Sub(targetScore, score));
    const Qo::PureUcs2 empty = emptyText();
    const Qo::FormatParameter_Ucs2 p[] = {who, shown.text, remaining.text, empty, position};
    return formatted(TextKey("ATTEMPT_", kind, 0), 5, p);
}

Qo::Ucs2 CompetitionHandler::Competition::GetDescBottom(bool beaten, long long score) {
    const int zero = 0, one = 1;
    if (beaten) {
        // Here the value goes in as a plain number in the first place, where the top line has the
        // name; the attempt texts get it as a string with separators.
        const long long plain = shownValue;
        const Qo::FormatParameter_Ucs2 p[] = {plain, zero, zero, position, one};
        return formatted(TextKey("CONG_", kind, 1), 5, p);
    }
    const Qo::PureUcs2 who = name.getPureUcs2();
    const ScoreText shown(shownValue), remaining(ScoreMath::Sub(targetScore, score));
    const Qo::PureUcs2 empty = emptyText();
    const Qo::FormatParameter_Ucs2 p[] = {who, shown.text, remaining.text, empty, position};
    return formatted(TextKey("ATTEMPT_", kind, 1), 5, p);
}

Qo::Ucs2 CompetitionHandler::Competition::GetProgressText(long long score) const {
    const Qo::PureUcs2 who = name.getPureUcs2();
    const int zero = 0;
    const ScoreText remaining(ScoreMath::Sub(targetScore, score));
    const Qo::FormatParameter_Ucs2 first[] = {who, zero, zero, position};
    const Qo::FormatParameter_Ucs2 second[] = {remaining.text, zero, zero, position};
    const Qo::Ucs2 top = formatted(TextKey("", kind, 0), 4, first);
    const Qo::Ucs2 bottom = formatted(TextKey("", kind, 1), 4, second);
    Qo::Ucs2 out;
    // One unit more than both lines together, for the line feed between them.
    unsigned short* units = out.allocate(top.getLength() + 1 + bottom.getLength());
    for (int i = 0; i < top.getLength(); ++i)
        units[i] = top.getUnits()[i];
    units[top.getLength()] = 0x000A;
    for (int i = 0; i < bottom.getLength(); ++i)
        units[top.getLength() + 1 + i] = bottom.getUnits()[i];
    return out;
}

// Targets are compared and not subtracted, since a 64-bit difference would not fit the int result.
// Kind and name only settle ties, which keeps equal targets in the same order from one rebuild to
// the next.
int CompetitionHandler::Competition::compare(const Competition& a, const Competition& b) {
    if (a.targetScore != b.targetScore)
        return a.targetScore < b.targetScore ? -1 : 1;
    if (a.kind != b.kind)
        return a.kind - b.kind;
    const int n = a.name.getLength() < b.name.getLength() ? a.name.getLength() : b.name.getLength();
    for (int i = 0; i < n; ++i)
        if (a.name.getUnits()[i] != b.name.getUnits()[i])
            return a.name.getUnits()[i] < b.name.getUnits()[i] ? -1 : 1;
    if (a.name.getLength() != b.name.getLength())
        return a.name.getLength() < b.name.getLength() ? -1 : 1;
    return 0;
}

CompetitionHandler::CompetitionHandler() {}

CompetitionHandler::~CompetitionHandler() {
    // The registered delegate points at this object, so it has to go before the object does.
    m_UserHandler.Unregister();
}

void CompetitionHandler::PostInitialize() {
    // Remembering the player here lets the first Reset tell a real change of player from a mere
    // new game.
    m_User = net.m_UserID;
    m_UserHandler.Register(
        net.m_UserEvent,
        Qo::Delegate<void(int)>::create<CompetitionHandler, &CompetitionHandler::OnUserEvent>(*this));
}

// The three kinds are signing in, signing out and a change of player. The list is dropped for each
// of them, but legalState stays as it was.
void CompetitionHandler::OnUserEvent(int kind) {
    if (kind >= 1 && kind <= 3)
        Reset(false);
}

void CompetitionHandler::Reset(bool clearInvalidation) {
    // The best scores outlive a reset for the same player and go back to -1, meaning none known,
    // only when the player id differs.
    if (net.m_UserID.id != m_User.id) {
        m_BestSuperScore = -1;
        m_BestTableScore = -1;
        m_User = net.m_UserID;
    }
    currentIndex = -1;
    // With 0 here, every target can be noticed as beaten once more in the next game.
    lastBeaten = 0;
    m_Competitions.removeAll();
    if (clearInvalidation)
        legalState = 0;
}

// Returns the new element so that the caller can fill in the name and player. Use the reference at
// once: the next Add may move the elements.
CompetitionHandler::Competition& CompetitionHandler::Add(int kind, int64_t target, int64_t shown,
                                                         int32_t position) {
    Competition& c = m_Competitions.add();
    c.kind = kind;
    c.targetScore = target;
    c.shownValue = shown;
    c.position = position;
    // Correct for the own records; the opponent entries overwrite it with the friend's id.
    c.player = net.m_UserID;
    return c;
}

void CompetitionHandler::Update(long long) {
    const int context = m_Table ? m_Table->contextId : -1;
    const sTableNodeBase* node = m_Table ? userProfile.tableNode(context) : nullptr;
    const int64_t own = node ? node->bestScore : 0;
    if (own > m_BestTableScore)
        m_BestTableScore = own;

    const bool hadCurrent = currentIndex >= 0 && currentIndex < m_Competitions.getCount();
    // A copy, because removeAll below destroys the element that currentIndex refers to.
    Competition previous;
    if (hadCurrent)
        previous = m_Competitions[currentIndex];
    m_Competitions.removeAll();

    // What the other tables bring to the super score: the sum over all nodes less this table's
    // best. With 30,000,000 here and 12,000,000 elsewhere, others is 12,000,000.
    int64_t others = 0;
    for (int i = 0; i < userProfile.nTableNodes(); ++i)
        others = ScoreMath::Add(others, userProfile.tableNodeAlt(i)->bestScore);
    others = ScoreMath::Sub(others, own);

    FriendsLBInfoHolder* holder = FriendsLBInfoHolder::Get();
    if (legalState <= 0) {
        // Asking every frame is cheap: the holder returns its node at once and queues a fetch only
        // when the data is older than kBoardAge. Until the first fetch is done the node has no
        // data and the block is skipped.
        FriendsLBInfoHolder::NodeRef board = holder->GetLBData(kSuperScoreLeaderboard, kBoardAge);
        const FriendsLBInfoHolder::FriendLBData* data = board ? board->m_Data.Get() : nullptr;
        if (data) {
            const int ownIndex = data->GetOwnIndex();
            if (ownIndex >= 0 && data->GetEntry(ownIndex).score >= 0 &&
                data->GetEntry(ownIndex).score > m_BestSuperScore)
                m_BestSuperScore = data->GetEntry(ownIndex).score;
            // Turns the super score into points needed on this table alone. A best of 41 needs
            // 42,000,000 in total; with 12,000,000 from the other tables, 30,000,000 remain. A
            // result below 1 means the other tables already suffice.
            const int64_t need = ScoreMath::Sub(superTarget(m_BestSuperScore), others);
            if (need >= 1)
                Add(OWN_SUPERSCORE, need, m_BestSuperScore, 0);
            // Only friends placed before the player are targets; a player without an entry has the
            // whole board ahead.
            const int above = ownIndex >= 0 ? ownIndex : data->GetCount();
            for (int i = 0; i < above; ++i) {
                const FriendsLBInfoHolder::sFriendLBEntry& entry = data->GetEntry(i);
                if (entry.score < 1)
                    continue;
                const int64_t friendNeed = ScoreMath::Sub(superTarget(entry.score), others);
                if (friendNeed < 1)
                    continue;
                // Positions count from 1 for friends, while own records carry 0.
                Competition& c = Add(OPPONENT_SUPERSCORE, friendNeed, entry.score, i + 1);
                entry.GetName(c.name);
                c.player = entry.user;
            }
        }
    }
    // -1 stands for no table or a table without a board, and then no friends' targets are added
    // for the table.
    const int32_t tableBoard = m_Table ? m_Table->leaderboardIdAllTime : -1;
    if (legalState <= 0 && tableBoard != -1) {
        FriendsLBInfoHolder::NodeRef board = holder->GetLBData(tableBoard, kBoardAge);
        const FriendsLBInfoHolder::FriendLBData* data = board ? board->m_Data.Get() : nullptr;
        if (data) {
            const int ownIndex = data->GetOwnIndex();
            if (ownIndex >= 0 && data->GetEntry(ownIndex).score > 0 &&
                data->GetEntry(ownIndex).score > m_BestTableScore)
                m_BestTableScore = data->GetEntry(ownIndex).score;
            for (int i = 0; i < data->GetCount(); ++i) {
                const FriendsLBInfoHolder::sFriendLBEntry& entry = data->GetEntry(i);
                if (i == ownIndex || entry.score < 1 || entry.score <= m_BestTableScore)
                    continue;
                Competition& c = Add(OPPONENT_ALLTIME, entry.score, entry.score, i + 1);
                entry.GetName(c.name);
                c.player = entry.user;
            }
        }
    }
    if (m_BestTableScore >= 1 && legalState <= 0)
        Add(OWN_ALLTIME, m_BestTableScore, m_BestTableScore, 0);

    // A stable insertion sort: the lists are short and rebuilt every frame.
    for (int i = 1; i < m_Competitions.getCount(); ++i)
        for (int j = i; j > 0 && Competition::compare(m_Competitions[j], m_Competitions[j - 1]) < 0; --j) {
            Competition swap = m_Competitions[j];
            m_Competitions[j] = m_Competitions[j - 1];
            m_Competitions[j - 1] = swap;
        }

    // The old index means nothing after the rebuild, so the shown target is looked for by kind,
    // target and name. If a friend's score has changed in the meantime, no entry matches and
    // nothing is current.
    currentIndex = -1;
    if (!hadCurrent)
        return;
    for (int i = 0; i < m_Competitions.getCount(); ++i) {
        const Competition& c = m_Competitions[i];
        if (c.kind == previous.kind && c.targetScore == previous.targetScore &&
            c.name.getPureUcs2() == previous.name.getPureUcs2()) {
            currentIndex = i;
            return;
        }
    }
}

Seams::Competition* CompetitionHandler::competitionAt(int index) {
    if (index < 0)
        return nullptr;
    if (index >= m_Competitions.getCount()) {
        // A stale index: nothing stays current.
        m_Competitions.removeAll();
        currentIndex = -1;
        return nullptr;
    }
    // Points into the list, so it must not be kept beyond the next Update or Reset.
    return &m_Competitions[index];
}

// The first target above the score is the nearest one, because the list ascends. A target equal to
// the score is passed over here, yet FindBeatenCompetition does not count it as beaten either.
Seams::Competition* CompetitionHandler::FindCompetition(long long score) {
    for (int i = 0; i < m_Competitions.getCount(); ++i) {
        const Competition& c = m_Competitions[i];
        if (c.targetScore <= score)
            continue;
        const bool opponent = c.kind == OPPONENT_ALLTIME || c.kind == OPPONENT_WEEKLY ||
                              c.kind == OPPONENT_SUPERSCORE || c.kind == OPPONENT_LOCAL;
        // A friend's target shows at any distance. An own record of 1,000,000 stays hidden at
        // 850,000 and shows at 900,000.
        if (opponent || float(score) >= kOwnRecordShare * float(c.targetScore)) {
            currentIndex = i;
            return &m_Competitions[i];
        }
        // An own record still too far off ends the search, so no higher target is shown in its
        // place.
        return nullptr;
    }
    return nullptr;
}

Seams::Competition* CompetitionHandler::FindBeatenCompetition(long long score) {
    currentIndex = -1;
    for (int i = 0; i < m_Competitions.getCount(); ++i) {
        const Competition& c = m_Competitions[i];
        // The strict test against lastBeaten reports each target value once, lowest first, one per
        // call. With targets 100, 200 and 300 and a score of 250, two calls return 100 and 200 and
        // the third returns null; of two equal targets only the first is reported.
        if (c.targetScore < score && c.targetScore > lastBeaten) {
            lastBeaten = c.targetScore;
            m_BeatenPlayer = c.player;
            currentIndex = i;
            return &m_Competitions[i];
        }
    }
    return nullptr;
}

Seams::CompetitionHandler* GameOnlineSeam::createCompetitionHandler() {
    return new CompetitionHandler;
}

void cCompetitionStat::Reset() {
    for (Slot& slot : slots)
        slot = Slot();
}

void CompetitionScoreCounter::Reset() {
    m_Active = false;
    // 255 lies outside eKind, and the last score of -1 makes even a score of 0 count as a move.
    m_Kind = 255;
    m_Target = -1;
    m_LastScore = -1;
    m_UpdateCount = 0;
}

void CompetitionScoreCounter::Follow(const Seams::Competition& competition) {
    m_Target = competition.targetScore;
    // Only the full type knows a player; another implementation of the seam gets the default id,
    // and Update compares with that same default.
    const auto* full = dynamic_cast<const CompetitionHandler::Competition*>(&competition);
    m_Competitor = full ? full->player : PlatformLib::OnlineID();
    m_Kind = uint8_t(competition.kind);
    m_Active = true;
    // Forces the text to be made for the new competition even if the score has not moved.
    m_LastScore = -1;
}

void CompetitionScoreCounter::Update(const Seams::Competition& competition, long long score) {
    const auto* full = dynamic_cast<const CompetitionHandler::Competition*>(&competition);
    const int64_t player = full ? int64_t(full->player.id) : PlatformLib::OnlineID().id;
    if (!m_Active) {
        Follow(competition);
        m_UpdateCount = 0;
    } else if (competition.targetScore != m_Target || player != int64_t(m_Competitor.id)) {
        // Another competition: followed afresh, the HUD still sees the count move on.
        Follow(competition);
    }
    if (score == m_LastScore)
        return;
    // Two kinds can share a target and a player, so the kind is taken again with each new text.
    m_Kind = uint8_t(competition.kind);
    m_LastScore = score;
    // Counts the texts made: the first call brings it to 1, and a repeated score has already
    // returned above.
    ++m_UpdateCount;
    const Qo::Ucs2 text = competition.GetProgressText(score);
    // A text longer than the buffer is cut at its capacity.
    const int n =
        text.getLength() < m_ProgressText.getCapacity() ? text.getLength() : m_ProgressText.getCapacity();
    for (int i = 0; i < n; ++i)
        m_ProgressText.getBuffer()[i] = text.getUnits()[i];
    m_ProgressText.setLength(n);
}

Seams::CompetitionScoreCounter* GameOnlineSeam::createCompetitionScoreCounter() {
    return new CompetitionScoreCounter;
}
