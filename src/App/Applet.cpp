/*
 * Holds the application's global objects and the text helpers around them. Scores, ids, limits and
 * penalties are turned into display text, either by grouping digits or by looking up a key in
 * StringTable, which yields empty text when the table does not exist. BlockObstackAllocator hands
 * out memory that is released all at once, and the TextServices functions forward to the globals.
 * cApplet::Init() works through Seams::current, whose entries must be in place before it runs.
 */
#include "App/Applet.h"

#include "App/StringTable.h"
#include "App/TextBuffers.h"

#include "PlatformLib/LinuxPlatform.h"

#include "Qo/Format.h"
#include "Qo/SharedConstants.h"

#include <cstdlib>

cApplet gApplet;
SDevConfig DevConfig;
Qo::EmbeddedUcs2<3> thousandsSeparator(",");
Qo::EmbeddedUcs2<3> decimalPoint(".");
Qo::EmbeddedUcs2<3> millionMeasureText("M");
BlockObstackAllocator gameAllocator;
cVudavivLocalScoreHolder gLocalScores;

namespace {

// Positive limits are scores and negative ones are times in seconds, so -300 means five minutes.
const int scoreLimits[] = {1000000, 5000000, 10000000, 25000000, 50000000, 100000000, -60, -300, -600};
const int penalties[] = {0, 5, 10, 25, 50, 100};

// The GUI table's text of a key built from the host-list prefix, a code and a value text.
Qo::PureUcs2 hostListText(const char* code, const Qo::PureString& value) {
    StringTable* table = StringTable::sInstance;
    if (!table)
        return Qo::PureUcs2();
    Qo::EmbeddedString<48> key;
    // The value text ends the key after an underscore, so a score limit of 5000000 gives a key
    // ending in _5M.
    key.format("%n%n_%n", Qo::PureString(Qo::Constants::hostListKeyPrefix), Qo::PureString(code), value);
    return table->getData(Qo::ConstString(key.getPureString()));
}

Qo::PureUcs2 emptyText() {
    return StringTable::sInstance ? Qo::PureUcs2(StringTable::sInstance->empty) : Qo::PureUcs2();
}

// The number in groups of groupSize digits with the separator between them, the groups
// below the highest zero-padded.
void groupDigits(unsigned long long value, int groupSize, const Qo::PureUcs2& separator,
                 Qo::StaticUcs2& out) {
    unsigned short reversed[64];
    int n = 0, inGroup = 0;
    // Characters are collected lowest first and reversed at the end, so the separator is also
    // pushed backwards. It is added only when another digit follows: 1234567 in threes gives
    // 1,234,567, while 123 gets none. The loop runs at least once, so zero gives one digit.
    do {
        if (inGroup == groupSize) {
            for (int i = separator.getLength() - 1; i >= 0 && n < 64; --i)
                reversed[n++] = separator[i];
            inGroup = 0;
        }
        reversed[n++] = (unsigned short)('0' + value % 10);
        value /= 10;
        ++inGroup;
    } while (value != 0 && n < 60);
    // A buffer that is too short keeps the leading characters, so callers must leave room for the
    // separators.
    const int length = n < out.getCapacity() ? n : out.getCapacity();
    for (int i = 0; i < length; ++i)
        out.getBuffer()[i] = reversed[n - 1 - i];
    out.setLength(length);
}

} // namespace

void cApplet::Init() {
    languageCode.set(Qo::PureString("eng", 3));
    secondLanguageCode.set(Qo::PureString("eng", 3));
    Seams::All& s = Seams::current;
    deviceId = s.platform->deviceUID();
    cursorCounter = 0;
    presenceHandler = s.online->createPresenceHandler();
    limitedDevice = s.platform->totalMemory() < limitedMemory ? 1 : 0;
    game = s.glue->createGame();
    if (game)
        s.glue->initGame(*game);
}

bool cApplet::IsEFIGS() const {
    // Codes must match whole; jap, which appleLanguage() can return, is not among them.
    static const char* const codes[] = {"eng", "us_en", "fr", "us_fr", "ita", "ger", "spa", "us_spa"};
    for (const char* code : codes)
        if (languageCode.getPureString() == Qo::PureString(code))
            return true;
    return false;
}

bool cApplet::IsTextFromLeftToRight() const {
    return DevConfig.rightToLeft == 0;
}

void cApplet::SetPresence(const Qo::PureString& text) {
    if (presenceHandler)
        Seams::current.online->setPresence(*presenceHandler, text);
}

SDevConfig::~SDevConfig() {
    // The config owns these strings, which must come from new[] or be null.
    for (char* text : strings)
        delete[] text;
}

void getScoreString(long long score, Qo::StaticUcs2& out, long long millionsFrom) {
    if (millionsFrom != noMillions && score >= millionsFrom) {
        unsigned short units[32];
        Qo::StaticUcs2 millions(units, 32);
        // Passing noMillions keeps the inner call from shortening again, so 1234000000 becomes
        // 1,234 followed by the millions text. The division drops the rest: 1999999 shows as 1
        // million.
        getScoreString(score / 1000000, millions, noMillions);
        out.format(Qo::PureString("%n%n", 4), millions, millionMeasureText.getPureUcs2());
    } else if (score < 1000) {
        out.format(Qo::PureString("%n", 2), Qo::fs64(score));
    } else {
        groupDigits((unsigned long long)score, 3, thousandsSeparator, out);
    }
}

void getUserIDString(unsigned long long id, Qo::StaticUcs2& out) {
    static const unsigned short dash = '-';
    groupDigits(id, 4, Qo::PureUcs2(&dash, 1), out);
}

Qo::PureUcs2 getScoreLimitString(int limit) {
    for (int value : scoreLimits)
        if (value == limit) {
            Qo::EmbeddedString<16> text;
            if (limit < 0) {
                // The sign is dropped and seconds become minutes: -300 gives 5MIN.
                text.format("%nMIN", Qo::fs32(-limit / 60));
                return hostListText(Qo::Constants::timeLimitCode, text.getPureString());
            }
            text.format("%nM", Qo::fs32(limit / 1000000));
            return hostListText(Qo::Constants::scoreLimitCode, text.getPureString());
        }
    return emptyText();
}

Qo::PureUcs2 getPenaltyString(int penalty) {
    for (int value : penalties)
        if (value == penalty) {
            Qo::EmbeddedString<16> text;
            text.format("%n", Qo::fs32(penalty));
            return hostListText(Qo::Constants::penaltyCode, text.getPureString());
        }
    return emptyText();
}

bool isSuperscoreLB(int leaderboardId) {
    return leaderboardId == 978836;
}

const char* appleLanguage() {
    static const struct {
        const char* prefix;
        const char* code;
    } known[] = {{"en", "eng"}, {"fr", "fr"}, {"de", "ger"}, {"it", "ita"}, {"es", "spa"}, {"ja", "jap"}};
    char language[256];
    int length = 0;
    // The user's order of preference decides, not the order of the table. Only the start has to
    // match, so de-AT gives ger; with no match the result is eng.
    for (int i = 0; PlatformLib::Linux::GetPreferredLanguage(i, language, (int)sizeof language, length); ++i)
        for (const auto& k : known)
            if (Qo::PureString(language, length).startsWith(Qo::PureString(k.prefix)))
                return k.code;
    return "eng";
}

void* BlockObstackAllocator::allocate(int n) {
    // Large pieces get an allocation of their own and are listed so that destroy() can free them.
    if (n > largeThreshold) {
        void* piece = new char[size_t(n)];
        largePieces.add(piece);
        return piece;
    }
    // Alignment is the smallest power of two not below n, up to 16: 5 bytes get 8. With used at 13
    // the offset then becomes 16.
    int alignment = 1;
    while (alignment < n && alignment < 16)
        alignment *= 2;
    const int offset = (used + alignment - 1) & ~(alignment - 1);
    if (currentBlock && blockSize >= n + offset) {
        used = n + offset;
        return currentBlock + offset;
    }
    // Each block starts with a pointer to the next one, which destroy() follows. The rest of the
    // old block is not used again. The request is not checked against the new block, so
    // largeThreshold plus linkSize must fit in blockSize.
    char* block = new char[size_t(blockSize)];
    *reinterpret_cast<char**>(block) = nullptr;
    if (currentBlock)
        *reinterpret_cast<char**>(currentBlock) = block;
    else
        firstBlock = block;
    currentBlock = block;
    used = n + linkSize;
    return block + linkSize;
}

// Frees every piece at once without running destructors, so no pointer from allocate() may be used
// afterwards. The allocator itself can be used again and starts with a new block.
void BlockObstackAllocator::destroy() {
    for (char* block = firstBlock; block;) {
        // The link lies inside the block, so it is read before the block is freed.
        char* next = *reinterpret_cast<char**>(block);
        delete[] block;
        block = next;
    }
    firstBlock = currentBlock = nullptr;
    used = 0;
    for (int i = 0; i < largePieces.count; ++i)
        delete[] static_cast<char*>(largePieces[i]);
    largePieces.removeAll();
}

void cVudavivLocalScoreHolder::SetLocalScore(int table, long long score, const void*) {
    Seams::current.online->updateFriendsNode(table, score);
}

void TextServices::stringBuffersInit() {
    gStringBufferHolder.Init();
}

void TextServices::appletInit() {
    gApplet.Init();
}

void TextServices::appletShowCursor() {
    gApplet.ShowCursor();
}

void TextServices::localScoresInit() {
    gLocalScores.Init();
}

void TextServices::setGameDataPath(const Qo::PureString& path) {
    gApplet.gameDataPath = path;
}

// cApplet::Init() sets the code to eng, so a language chosen before appletInit() would be
// overwritten.
void TextServices::setLanguage(const Qo::PureString& code) {
    gApplet.languageCode.set(code);
}

void TextServices::createStringTables() {
    StringTable::createInstance();
}
