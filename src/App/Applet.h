#pragma once

// The applet: the process-wide facts of this run (data path, language codes, device, the
// game object, the cursor counter); beside it the small shared utilities: score and id
// texts, the multiplayer setting texts, the dot-matrix assets' block allocator, the local
// score holder and the default state hooks of table objects.

#include "App/Processable.h"
#include "App/ShellSeams.h"

#include "Qo/Array.h"
#include "Qo/IString.h"
#include "Qo/String.h"
#include "Qo/Ucs2.h"

#include <cstdint>

namespace Qo {
class InputStream;
class OutputStream;
} // namespace Qo

class cApplet {
public:
    Qo::String gameDataPath;
    Qo::EmbeddedString<12> languageCode;
    Qo::EmbeddedString<12> secondLanguageCode;
    Qo::IString deviceId;
    uint8_t limitedDevice = 0;
    uint8_t tvDevice = 0;
    // The confirm and back buttons are swapped.
    uint8_t xoSwitch = 0;
    cVudavivPresenceHandler* presenceHandler = nullptr;
    cKELGame* game = nullptr;
    int cursorCounter = 0;

    // Below this much memory (MiB) the device is a limited one.
    static constexpr int limitedMemory = 215;

    void Init();
    // One of the languages with European-style texts, by exact code.
    bool IsEFIGS() const;
    bool IsTextFromLeftToRight() const;
    bool IsLimitedDevice() const { return limitedDevice != 0; }
    bool IsTVDevice() const { return tvDevice != 0; }
    void SetPresence(const Qo::PureString& text);
    void ShowCursor() { ++cursorCounter; }
    void HideCursor() { cursorCounter = cursorCounter > 1 ? cursorCounter - 1 : 0; }
};

extern cApplet gApplet;

// The developer configuration; nothing sets the right-to-left flag.
struct SDevConfig {
    char* strings[4] = {nullptr, nullptr, nullptr, nullptr};
    uint8_t rightToLeft = 0;
    SDevConfig() = default;
    SDevConfig(const SDevConfig&) = delete;
    SDevConfig& operator=(const SDevConfig&) = delete;
    ~SDevConfig();
};

extern SDevConfig DevConfig;

extern Qo::EmbeddedUcs2<3> thousandsSeparator;
extern Qo::EmbeddedUcs2<3> decimalPoint;
// The abbreviation of "million" in shortened scores ("Mil" in Italian).
extern Qo::EmbeddedUcs2<3> millionMeasureText;

// The score with "," between groups of three digits; from millionsFrom on, the millions
// followed by millionMeasureText. Below 1000 (negative scores too) the plain number.
// millionsFrom noMillions: never shortened.
constexpr long long noMillions = INT64_MAX;
void getScoreString(long long score, Qo::StaticUcs2& out, long long millionsFrom = noMillions);
// The id in groups of four digits with "-" between them.
void getUserIDString(unsigned long long id, Qo::StaticUcs2& out);
// The GUI table's text of a score or time limit, or of a penalty; its empty text for a
// value that has none.
Qo::PureUcs2 getScoreLimitString(int limit);
Qo::PureUcs2 getPenaltyString(int penalty);
bool isSuperscoreLB(int leaderboardId);

// The game language code of the preferred languages: the first with a known prefix, else
// "eng".
const char* appleLanguage();

// Pieces for the dot-matrix display's assets, given back all at once by destroy.
class BlockObstackAllocator {
public:
    static constexpr int linkSize = 8;

    int blockSize = 262144;
    int largeThreshold = 16384;
    char* firstBlock = nullptr;
    char* currentBlock = nullptr;
    int used = 0;
    Qo::DynamicArray<void*> largePieces;

    BlockObstackAllocator() = default;
    BlockObstackAllocator(const BlockObstackAllocator&) = delete;
    BlockObstackAllocator& operator=(const BlockObstackAllocator&) = delete;
    ~BlockObstackAllocator() { destroy(); }

    void* allocate(int n);
    // Memory comes back only through destroy.
    void free(void*) {}
    void destroy();
};

extern BlockObstackAllocator gameAllocator;

class cVudavivLocalScoreHolder {
public:
    void Init() {}
    long long GetLocalScore(int table) const {
        (void)table;
        return 0;
    }
    // Passes the table and the score on to the friends leaderboard.
    void SetLocalScore(int table, long long score, const void* data = nullptr);
};

extern cVudavivLocalScoreHolder gLocalScores;

// The real text seam: the string buffers, the applet, the local scores, the language and
// the string tables.
class TextServices : public Seams::Text {
public:
    void stringBuffersInit() override;
    void appletInit() override;
    void appletShowCursor() override;
    void localScoresInit() override;
    void setGameDataPath(const Qo::PureString& path) override;
    void setLanguage(const Qo::PureString& code) override;
    void createStringTables() override;
};
