/*
 * Answers the player service's requests from memory and one small file, without a server. Each
 * request does its work on m_record at once and queues its answer through Queue; Update hands the
 * queued answers out later, so an asker is not called back from inside its own call. Requests
 * succeed only after a sign-in, which SetAuthenticateHandler asks for and the next Update carries
 * out. A new best or achievement is saved before its answer counts as good, and a failed save
 * undoes the change in memory.
 */
#include "Network/LocalPlayerService.h"

#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include "PlatformLib/LinuxPlatform.h"

#include "Qo/Log.h"
#include "Qo/SharedConstants.h"
#include "Qo/Ucs2.h"

Qo::Log log_playerservice(Qo::log, "playerservice", Qo::LogLevel_NOTICE);

const char* const LocalPlayerService::kKeychainService = Qo::Constants::keychainService;
const char* const LocalPlayerService::kKeychainAccount = "local-player";
const char* const LocalPlayerService::kFileName = "player.dat";
const char* const LocalPlayerService::kDefaultAlias = "Player";

namespace {

const char kMagic[4] = {'Q', 'O', 'P', 'S'};
const unsigned char kVersion = 1;

void warn(const char* text, const Qo::FormatParameter& p) {
    if (log_playerservice.isEnabled(Qo::LogLevel_WARNING))
        log_playerservice.log_(Qo::LogLevel_WARNING, text, p);
}

// Identifiers are stored behind a one-byte length and held to 1 to 64 bytes, both when a caller
// reports one and when a file is read. A zero byte inside is refused too, although the length
// would carry it.
bool isIdentifier(const Qo::PureString& text) {
    if (text.isNull() || text.getLength() < 1 || text.getLength() > LocalPlayerService::kMaxTextBytes)
        return false;
    for (int i = 0; i < text.getLength(); ++i)
        if (text[i] == '\0')
            return false;
    return true;
}

void putText(Qo::DynamicArray<char>& out, const Qo::PureString& text) {
    out.add(char(text.getLength()));
    for (int i = 0; i < text.getLength(); ++i)
        out.add(text[i]);
}

// Bounded reads over the file's bytes; every read checks what is left first.
struct Reader {
    const unsigned char* p;
    const unsigned char* end;
    // Compares what is left instead of forming p + n, which could point past the buffer's end.
    bool Take(int n) const { return end - p >= n; }
    bool U8(unsigned& v) {
        if (!Take(1))
            return false;
        v = *p++;
        return true;
    }
    bool U16(unsigned& v) {
        if (!Take(2))
            return false;
        v = (unsigned(p[0]) << 8) | p[1];
        p += 2;
        return true;
    }
    // Built unsigned so that no shift touches a sign bit, then turned signed at the end: eight
    // 0xFF bytes give -1.
    bool S64(int64_t& v) {
        if (!Take(8))
            return false;
        uint64_t u = 0;
        for (int i = 0; i < 8; ++i)
            u = (u << 8) | p[i];
        p += 8;
        v = int64_t(u);
        return true;
    }
    // Checks the length before looking at the bytes it covers. After a refusal the length byte may
    // already be consumed, so the caller must give up the whole parse.
    bool Text(Qo::String& out) {
        unsigned n;
        if (!U8(n) || n < 1 || int(n) > LocalPlayerService::kMaxTextBytes || !Take(int(n)))
            return false;
        const Qo::PureString text(reinterpret_cast<const char*>(p), int(n));
        if (!isIdentifier(text))
            return false;
        out.set(text);
        p += n;
        return true;
    }
};

} // namespace

// Checks no limits itself: ReportScore and ReportAchievement keep both lists at 4096 entries or
// fewer, which fits the 16-bit counts. The largest record takes 9 + 4096 * 73 + 4096 * 65 = 565257
// bytes, below kMaxFileBytes.
void LocalPlayerService::EncodeRecord(const Record& record, Qo::DynamicArray<char>& out) {
    out.removeAll();
    for (char c : kMagic)
        out.add(c);
    out.add(char(kVersion));
    out.add(char(record.boards.getCount() >> 8));
    out.add(char(record.boards.getCount()));
    for (int i = 0; i < record.boards.getCount(); ++i) {
        putText(out, record.boards[i].name);
        const uint64_t best = uint64_t(record.boards[i].best);
        for (int shift = 56; shift >= 0; shift -= 8)
            out.add(char(best >> shift));
    }
    out.add(char(record.achievements.getCount() >> 8));
    out.add(char(record.achievements.getCount()));
    for (int i = 0; i < record.achievements.getCount(); ++i)
        putText(out, record.achievements[i]);
}

// Fills a local record and moves it to out only at the very end, so a refusal leaves out empty,
// not half filled.
bool LocalPlayerService::ParseRecord(const char* bytes, int n, Record& out) {
    out.boards.removeAll();
    out.achievements.removeAll();
    // Five bytes cover the magic and the version, so the loop over kMagic may read without asking
    // Reader first.
    if (!bytes || n < 5 || n > kMaxFileBytes)
        return false;
    Reader in{reinterpret_cast<const unsigned char*>(bytes),
              reinterpret_cast<const unsigned char*>(bytes) + n};
    for (char c : kMagic)
        if (char(*in.p++) != c)
            return false;
    unsigned version, boards, achievements;
    if (!in.U8(version) || version != kVersion || !in.U16(boards) || int(boards) > kMaxBoards)
        return false;
    Record record;
    for (unsigned i = 0; i < boards; ++i) {
        Board& board = record.boards.add();
        if (!in.Text(board.name) || !in.S64(board.best))
            return false;
    }
    if (!in.U16(achievements) || int(achievements) > kMaxAchievements)
        return false;
    for (unsigned i = 0; i < achievements; ++i)
        if (!in.Text(record.achievements.add()))
            return false;
    if (in.p != in.end)
        return false;
    out = static_cast<Record&&>(record);
    return true;
}

Qo::String LocalPlayerService::AliasSetting() {
    const char* setting = getenv("QO_PLAYER_ALIAS");
    if (!setting)
        return Qo::String(kDefaultAlias);
    const size_t n = strnlen(setting, size_t(kMaxAliasBytes) + 1);
    bool ok = n >= 1 && n <= size_t(kMaxAliasBytes);
    for (const char *p = setting, *end = setting + n; ok && p < end;) {
        const int c = Qo::Utf8Util::getAndAdvance(p, end);
        // A negative result fails the first test together with the controls below 0x20.
        ok = c >= 0x20 && c != 0x7F && !(c >= 0x80 && c < 0xA0);
    }
    if (ok)
        return Qo::String(setting, int(n));
    warn("QO_PLAYER_ALIAS is refused (1 to 64 bytes of UTF-8 without control characters); the alias "
         "is \"%n\"",
         kDefaultAlias);
    return Qo::String(kDefaultAlias);
}

Qo::String LocalPlayerService::DefaultFolder() {
    char folder[4096];
    const int n = PlatformLib::Linux::GetDataFolder(folder, int(sizeof(folder)));
    if (n < 0)
        return Qo::String();
    Qo::String path(folder, n);
    path += Qo::PureString("/player");
    return path;
}

LocalPlayerService::LocalPlayerService(const Qo::PureString& folder, const Qo::PureString& alias)
    : m_alias(alias.isEmpty() ? Qo::PureString(kDefaultAlias) : alias), m_authenticated(false),
      m_signInDue(false) {
    // An empty m_path means no file: Load does nothing and Save fails, so a report of a new best
    // or achievement fails as well.
    m_folder[0] = m_path[0] = '\0';
    const int n = folder.isNull() ? 0 : folder.getLength();
    // A zero byte inside the name would cut the C path short and lead to another folder. The
    // longest name accepted, 4095 bytes, still leaves m_path room for the slash, the file's name
    // and the final zero.
    if (n > 0 && n < kMaxPath && !memchr(folder.getText(), '\0', size_t(n))) {
        memcpy(m_folder, folder.getText(), size_t(n));
        m_folder[n] = '\0';
        snprintf(m_path, sizeof(m_path), "%s/%s", m_folder, kFileName);
    } else if (n > 0) {
        warn("the scores folder's name is refused; nothing is kept", 0);
    }
    Load();
}

LocalPlayerService::~LocalPlayerService() {}

// Takes the kept id when its length and prefix fit, else makes a new one. False comes only when no
// random bytes can be had; a keychain that refuses the new id does not stop the sign-in.
bool LocalPlayerService::SignIn() {
    char value[64];
    int length = 0;
    if (PlatformLib::Linux::KeychainRead(kKeychainService, kKeychainAccount, value, int(sizeof(value)),
                                         length) &&
        length == 2 + kIdDigits && value[0] == 'G' && value[1] == ':') {
        m_playerID.set(value, length);
        return true;
    }
    // The first digit is 1 to 8 so the digits read as a positive signed 64-bit number.
    char id[2 + kIdDigits];
    id[0] = 'G';
    id[1] = ':';
    int made = 0;
    while (made < kIdDigits) {
        unsigned char random[32];
        if (!PlatformLib::Linux::GetRandomBytes(random, int(sizeof(random))))
            return false;
        for (unsigned char b : random) {
            if (made == kIdDigits)
                break;
            const unsigned range = made == 0 ? 8 : 10;
            // Drops bytes that would favour some digits. For range 10 the limit is 256 - 6 = 250,
            // so 250 to 255 are skipped and each digit keeps 25 byte values; for range 8 nothing
            // is skipped.
            if (b >= 256 - 256 % range)
                continue;
            id[2 + made] = char('0' + (made == 0 ? 1 : 0) + b % range);
            ++made;
        }
    }
    if (!PlatformLib::Linux::KeychainStore(kKeychainService, kKeychainAccount, id, int(sizeof(id))))
        warn("the player id could not be kept; it holds for this run only", 0);
    m_playerID.set(id, int(sizeof(id)));
    return true;
}

void LocalPlayerService::Load() {
    if (!m_path[0])
        return;
    const int fd = ::open(m_path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        if (errno != ENOENT)
            warn("scores file %n cannot be read", m_path);
        return;
    }
    Qo::DynamicArray<char> bytes;
    bool ok = true;
    for (;;) {
        char chunk[4096];
        const ssize_t got = ::read(fd, chunk, sizeof(chunk));
        if (got < 0 && errno == EINTR)
            continue;
        // Stops at the first chunk that passes the limit, so a huge file is not read into memory
        // whole.
        if (got < 0 || bytes.getCount() + got > kMaxFileBytes) {
            ok = false;
            break;
        }
        if (got == 0)
            break;
        for (ssize_t i = 0; i < got; ++i)
            bytes.add(chunk[i]);
    }
    ::close(fd);
    if (ok && ParseRecord(bytes.items, bytes.getCount(), m_record))
        return;
    char aside[sizeof(m_path) + 16];
    snprintf(aside, sizeof(aside), "%s.damaged", m_path);
    ::rename(m_path, aside);
    warn("scores file %n is damaged; kept aside, the boards start empty", m_path);
    m_record = Record();
}

// Writes the whole record each time. The folder is made here and not at start, so it is first
// needed when there is something to keep.
bool LocalPlayerService::Save() {
    if (!m_path[0] || !PlatformLib::Linux::MakeFolders(m_folder, 0700))
        return false;
    Qo::DynamicArray<char> bytes;
    EncodeRecord(m_record, bytes);
    return PlatformLib::Linux::SaveFileAtomically(m_path, bytes.items, bytes.getCount());
}

int LocalPlayerService::FindBoard(const Qo::PureString& name) const {
    for (int i = 0; i < m_record.boards.getCount(); ++i)
        if (m_record.boards[i].name == name)
            return i;
    return -1;
}

bool LocalPlayerService::HasAchievement(const Qo::PureString& id) const {
    for (int i = 0; i < m_record.achievements.getCount(); ++i)
        if (m_record.achievements[i] == id)
            return true;
    return false;
}

// Success is fixed at the time of asking: a request made before the sign-in fails even if its
// answer goes out after it. The returned result lives inside m_pending, so the caller must fill it
// before anything else is queued.
PlayerServiceAnswer& LocalPlayerService::Queue(Holder& holder, AnswerDelegate answer) {
    Pending& pending = m_pending.add();
    pending.holder = holder;
    pending.answer = answer;
    pending.result.ok = m_authenticated;
    return pending.result;
}

PlayerService::LocalPlayer LocalPlayerService::GetLocalPlayer() const {
    LocalPlayer player;
    player.authenticated = m_authenticated;
    if (m_authenticated) {
        player.playerID = m_playerID;
        player.alias = m_alias;
    }
    return player;
}

// Only marks the sign-in as due; the handler runs from the next Update. Setting a handler again
// brings another sign-in.
void LocalPlayerService::SetAuthenticateHandler(AuthenticateDelegate handler) {
    m_authenticate = handler;
    m_signInDue = true;
}

void LocalPlayerService::ReportScore(const Qo::PureString& leaderboard, int64_t value, Holder holder,
                                     AnswerDelegate answer) {
    PlayerServiceAnswer& result = Queue(holder, answer);
    if (!result.ok || !isIdentifier(leaderboard)) {
        result.ok = false;
        return;
    }
    int board = FindBoard(leaderboard);
    // Higher is better. A value at or below the kept best succeeds without a write: with 500 kept,
    // a report of 400 leaves the file alone.
    if (board >= 0 && m_record.boards[board].best >= value)
        return;
    if (board < 0 && m_record.boards.getCount() >= kMaxBoards) {
        result.ok = false;
        return;
    }
    // Taken before either change, since a first score adds a board and a later one overwrites
    // best; one copy undoes both.
    const Record before = m_record;
    if (board < 0) {
        board = m_record.boards.getCount();
        m_record.boards.add().name = leaderboard;
    }
    m_record.boards[board].best = value;
    if (!Save()) {
        // The report failed: the owner keeps its score to send again, so nothing is kept here.
        m_record = before;
        result.ok = false;
    }
}

void LocalPlayerService::LoadScores(const Qo::PureString& leaderboard, bool, int count, Holder holder,
                                    AnswerDelegate answer) {
    // The player is alone here: everybody's board and the friends' board both hold only them.
    PlayerServiceAnswer& result = Queue(holder, answer);
    const int board = result.ok ? FindBoard(leaderboard) : -1;
    // ok stays as Queue set it, so a signed-in player asking for an unknown board gets a good
    // answer without scores.
    if (board < 0 || count < 1)
        return;
    PlayerServiceScore& score = result.scores.add();
    score.playerID = m_playerID;
    score.rank = 1;
    score.value = m_record.boards[board].best;
}

void LocalPlayerService::LoadPlayers(const Qo::DynamicArray<Qo::String>& playerIDs, Holder holder,
                                     AnswerDelegate answer) {
    PlayerServiceAnswer& result = Queue(holder, answer);
    if (!result.ok)
        return;
    for (int i = 0; i < playerIDs.getCount(); ++i) {
        // Ids of other players are skipped without failing the request, so the answer may hold
        // fewer players than were asked for.
        if (playerIDs[i] != m_playerID)
            continue;
        PlayerServicePlayer& player = result.players.add();
        player.playerID = m_playerID;
        player.alias = m_alias;
    }
}

void LocalPlayerService::LoadAchievements(Holder holder, AnswerDelegate answer) {
    PlayerServiceAnswer& result = Queue(holder, answer);
    if (result.ok)
        result.ids = m_record.achievements;
}

void LocalPlayerService::ReportAchievement(const Qo::PureString& achievement, Holder holder,
                                           AnswerDelegate answer) {
    PlayerServiceAnswer& result = Queue(holder, answer);
    // A full list refuses only new achievements; one already held succeeds below without a write.
    if (!result.ok || !isIdentifier(achievement) ||
        (!HasAchievement(achievement) && m_record.achievements.getCount() >= kMaxAchievements)) {
        result.ok = false;
        return;
    }
    if (HasAchievement(achievement))
        return;
    m_record.achievements.add(Qo::String(achievement));
    if (!Save()) {
        m_record.achievements.removeAt(m_record.achievements.getCount() - 1);
        result.ok = false;
    }
}

void LocalPlayerService::LoadFriends(Holder holder, AnswerDelegate answer) {
    Queue(holder, answer);
}

void LocalPlayerService::Update() {
    if (m_signInDue) {
        // Cleared before the call, so a handler that calls SetAuthenticateHandler again gets its
        // sign-in on the next Update.
        m_signInDue = false;
        m_authenticated = SignIn();
        // The argument tells of failure: false after a good sign-in. Requests the handler makes
        // are queued before the list is taken below, so they are answered in this same Update.
        m_authenticate(!m_authenticated);
    }
    // Answers asked for while these are delivered come on the next Update.
    Qo::DynamicArray<Pending> due(static_cast<Qo::DynamicArray<Pending>&&>(m_pending));
    m_pending = Qo::DynamicArray<Pending>();
    for (int i = 0; i < due.getCount(); ++i)
        due[i].answer(due[i].result);
}
