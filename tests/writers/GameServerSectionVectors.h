#pragma once

// The binary forms of the game-server data sections, written by hand from their record
// layouts: for each type, the form of a section holding its defaults and that of one
// filled instance (every field set, arrays of two elements: a filled one, then a default
// one; the values are those of the platform-library tests' fill functions).
//
// Notation: hex digits (spaces between bytes are free), 'text' for the text's ASCII bytes,
// and <Type> for the 8 bytes of a date that defaults to the moment the descriptor of the
// section type Type was built (the reader supplies it).

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace qotest {

struct GameServerSectionVector {
    const char* typeName;
    const char* defaults;
    const char* filled;
};

// Dates of the filled instances (engine time: seconds since 1 January of year 1, shifted
// left by 24).
#define GSV_D1 "0EDDCA78D9000000" // 2024.05.06 07:08:09
#define GSV_D2 "0EDF07F925000000" // 2025.01.02 03:04:05
#define GSV_D3 "0EEA4F02FF000000" // 2030.12.31 23:59:59

// Elements of arrays, reused by their holders.
#define GSV_SCOREBOARD_FILTER_DEFAULT "01 04 00 0000"
#define GSV_SCOREBOARD_FILTER_FILLED                                                                         \
    "01"                                                                                                     \
    "17"         /* PropertyID 23 "Size" */                                                                  \
    "05"         /* Operator "SmallerOrEqual" */                                                             \
    "0003 'abc'" /* Parameter */

#define GSV_SCOREBOARD_RESULT_DEFAULT                                                                        \
    "01"                                                                                                     \
    "00000000"                                                 /* ScoreboardID */                            \
    "00"                                                       /* ScoreboardName */                          \
    "0000000000000000"                                         /* OwnerID */                                 \
    "00 00"                                                    /* OwnerName, Creator */                      \
    "00 01 00"                                                 /* Visibility, Type, ResetType */             \
    "00"                                                       /* ResetInterval */                           \
    "<ScoreboardResult> <ScoreboardResult> <ScoreboardResult>" /* the three dates */                         \
    "000F4240"                                                 /* Priority 1000000 */                        \
    "00000000 00000000"                                        /* IntProperty, StrProperty */                \
    "00000000 00000000"                                        /* Size, Season */                            \
    "0000000000000000 00 0000000000000000"                     /* TopUserID, Name, Score */                  \
    "00000000 0000000000000000"                                /* UserRank, UserScore */
#define GSV_SCOREBOARD_RESULT_FILLED                                                                         \
    "01"                                                                                                     \
    "00000102"                                   /* ScoreboardID */                                          \
    "03 'Top'"                                   /* ScoreboardName */                                        \
    "0000000000000009"                           /* OwnerID */                                               \
    "03 'Ann' 02 'Bo'"                           /* OwnerName, Creator */                                    \
    "01 00 01"                                   /* Friends, Latest, Periodic */                             \
    "02 '1w'"                                    /* ResetInterval */                                         \
        GSV_D1 GSV_D2 GSV_D3                     /* NextResetDate, ValidFrom, ValidTo */                     \
    "00000003"                                   /* Priority */                                              \
    "00000002 0000000000000001 FFFFFFFFFFFFFFFE" /* IntProperty 1, -2 */                                     \
    "00000002 0001 'x' 0002 'yz'"                /* StrProperty */                                           \
    "00000064 00000004"                          /* Size 100, Season 4 */                                    \
    "0000000000000010 02 'Cy' FFFFFFFFFFFFFFFB"  /* TopUserID, TopUserName, TopUserScore -5 */               \
    "00000007 0000000123456789"                  /* UserRank, UserScore */

#define GSV_SCORE_ENTRY_DEFAULT "01 00000000 00000000 0000000000000000 80000000 FFFFFFFF"
#define GSV_SCORE_ENTRY_FILLED                                                                               \
    "01"                                                                                                     \
    "00000005 00000001" /* ScoreboardID, Rank */                                                             \
    "FFFFFFFFFFFFFFFF"  /* Score, unsigned */                                                                \
    "00000003"          /* ScoreGroup */                                                                     \
    "00000003 AABBCC"   /* Data */

#define GSV_MATCHUP_OPPONENT_DEFAULT "01 01 0000000000000000 00 0000000000000000"
#define GSV_MATCHUP_OPPONENT_FILLED                                                                          \
    "01"                                                                                                     \
    "02"               /* Difficulty "Hard" */                                                               \
    "000000000000000A" /* ID */                                                                              \
    "03 'Rex'"         /* Name */                                                                            \
    "FFFFFFFFFFFFFF9C" /* Score -100 */

#define GSV_MATCHUP_DETAILS_DEFAULT "01 00 00 00000000"
// The float is stored least significant byte first: 1.0 is 00 00 80 3F.
#define GSV_MATCHUP_DETAILS_FILLED "01 01 'k' 01 'v' 0000803F"

#define GSV_SCORE_POOL_DEFAULT "01 00 00 00"
#define GSV_SCORE_POOL_FILLED "01 01 'A' 04 'desc' 01"

#define GSV_NEWS_FEED_EVENT_DEFAULT "01 0000000000000000 00 00 0000 <NewsFeedEvent>"
#define GSV_NEWS_FEED_EVENT_FILLED                                                                           \
    "01"                                                                                                     \
    "000000000000002A"  /* SenderID */                                                                       \
    "03 'Sue' 03 'lvl'" /* SenderName, EventName */                                                          \
    "0001 'x'"          /* Parameters */                                                                     \
        GSV_D2          /* ExpirationDate */

// Every type, in registration order.
inline const std::vector<GameServerSectionVector>& gameServerSectionVectors() {
    static const std::vector<GameServerSectionVector> vectors = {
        {"ScoreboardFilter", GSV_SCOREBOARD_FILTER_DEFAULT, GSV_SCOREBOARD_FILTER_FILLED},
        {"ScoreboardListRequest",
         "01 0000000000000000 00 01 00 02 <ScoreboardListRequest> <ScoreboardListRequest> 000F4240 00 "
         "00000000 00000000 0000 0000",
         "01"
         "0102030405060708" /* OwnerID */
         "01 02 03 07"      /* Friends, Cumulative, Matchup, All */
         GSV_D1 GSV_D2      /* From, To */
         "00000007"         /* Priority */
         "2A"               /* Filter */
         "00000002" GSV_SCOREBOARD_FILTER_FILLED GSV_SCOREBOARD_FILTER_DEFAULT /* PropertyFilters */
         "00000002 FF 05"                                                      /* Order -1, 5 */
         "0010 0100" /* Offset, Limit */},
        {"ScoreboardResult", GSV_SCOREBOARD_RESULT_DEFAULT, GSV_SCOREBOARD_RESULT_FILLED},
        {"ScoreboardResultList", "01 0000 00000000",
         "01 0002 00000002" GSV_SCOREBOARD_RESULT_FILLED GSV_SCOREBOARD_RESULT_DEFAULT},
        {"ScoreboardCreateRequest",
         "01 00 00 01 00 00 <ScoreboardCreateRequest> <ScoreboardCreateRequest> <ScoreboardCreateRequest> "
         "000F4240 00000000 00000000",
         "01"
         "03 'New'"                                   /* Name */
         "01 02 02"                                   /* Friends, Cumulative, Tournament */
         "02 '2d'"                                    /* ResetInterval */
         GSV_D1 GSV_D2 GSV_D3                         /* NextResetDate, ValidFrom, ValidTo */
         "0000000A"                                   /* Priority */
         "00000002 7FFFFFFFFFFFFFFF FFFFFFFFFFFFFFFF" /* IntProperties */
         "00000002 0001 'p' 0002 'qr'" /* StrProperties */},
        {"ScoreboardCreateResponse", "01 00000000", "01 DEADBEEF"},
        {"ScoreEntry", GSV_SCORE_ENTRY_DEFAULT, GSV_SCORE_ENTRY_FILLED},
        {"ScoreboardGetAllScoreResponse", "01 00000000",
         "01 00000002" GSV_SCORE_ENTRY_FILLED GSV_SCORE_ENTRY_DEFAULT},
        {"MatchupGetUserInfoRequest", "01 00", "01 02 'm1'"},
        {"MatchupGetUserInfoResponse",
         "01 00 00 0000 00000000 00000000 FFFFFFFF 00000000 00000000 <MatchupGetUserInfoResponse> 0000 0000",
         "01"
         "03 09"             /* Level, MaxLevel */
         "FFFE"              /* ScoreboardID, two bytes */
         "000003E8 00000002" /* Points, Rank */
         "00000002 0102"     /* Data */
         "00000032 00000006" /* ScoreboardGroupSize, Season */
         GSV_D1              /* NextResetDate */
         "0014 000A" /* RisePercent, FallPercent */},
        {"MatchupStartRequest", "01 00", "01 04 'pool'"},
        {"MatchupOpponent", GSV_MATCHUP_OPPONENT_DEFAULT, GSV_MATCHUP_OPPONENT_FILLED},
        {"MatchupStartResponse", "01 00 00 00000000 00 00000000 0000 0000 00000000",
         "01"
         "01 05"     /* Level, MaxLevel */
         "00000064"  /* Points */
         "01 'd'"    /* Data, a text */
         "00000002"  /* Season */
         "000F 0005" /* RisePercent, FallPercent */
         "00000002" GSV_MATCHUP_OPPONENT_FILLED GSV_MATCHUP_OPPONENT_DEFAULT},
        {"MatchupFinishRequest", "01 00 0000000000000000 0000000000000000 01 00000000",
         "01"
         "02 'p2'"          /* PoolID */
         "FFFFFFFFFFFFFFFF" /* OpponentScore -1 */
         "000000000000007F" /* UserScore */
         "00"               /* Difficulty "Easy" */
         "00000003" /* Season */},
        {"MatchupDetails", GSV_MATCHUP_DETAILS_DEFAULT, GSV_MATCHUP_DETAILS_FILLED},
        {"MatchupFinishResponse", "01 00 00000000 00 00000000 00000000 00000000 00 00000000",
         "01"
         "04 000001F4"       /* Level, Points */
         "01 00000032"       /* LevelGained, PointsGained */
         "00000008 000003E8" /* NewRank, ScoreboardSize */
         "02 'ok'"           /* Data, a text */
         "00000002" GSV_MATCHUP_DETAILS_FILLED GSV_MATCHUP_DETAILS_DEFAULT},
        {"MatchupGetActiveScorePoolListRequest", "01 00", "01 02 'm2'"},
        {"MatchupGetScorePoolListRequest", "01 00", "01 02 'm3'"},
        {"MatchupSeasonInfoRequest", "01 00", "01 02 'm4'"},
        {"MatchupSeasonInfoResponse", "01 00000000 <MatchupSeasonInfoResponse>",
         "01 FFFFFFFF" /* Season -1, signed */ GSV_D2},
        {"ScorePool", GSV_SCORE_POOL_DEFAULT, GSV_SCORE_POOL_FILLED},
        {"ScorePoolList", "01 <ScorePoolList> <ScorePoolList> <ScorePoolList> 00000000",
         "01" GSV_D3 GSV_D1 GSV_D2 "00000002" GSV_SCORE_POOL_FILLED GSV_SCORE_POOL_DEFAULT},
        {"CreateNewsFeedEvent", "01 00 0000", "01 03 'win' 0003 'a=1'"},
        {"NewsFeedEvent", GSV_NEWS_FEED_EVENT_DEFAULT, GSV_NEWS_FEED_EVENT_FILLED},
        {"NewsFeedData", "01 00000000", "01 00000002" GSV_NEWS_FEED_EVENT_FILLED GSV_NEWS_FEED_EVENT_DEFAULT},
    };
    return vectors;
}

// The bytes of a vector; dateOf gives the engine time a <Type> stands for. Anything else in
// the text is a mistake in the vector and throws.
inline std::vector<uint8_t>
gameServerSectionBytes(const char* text, const std::function<uint64_t(const std::string&)>& dateOf) {
    std::vector<uint8_t> bytes;
    auto nibble = [](char c) -> int {
        if (c >= '0' && c <= '9')
            return c - '0';
        if (c >= 'A' && c <= 'F')
            return c - 'A' + 10;
        if (c >= 'a' && c <= 'f')
            return c - 'a' + 10;
        return -1;
    };
    const std::string s(text);
    for (size_t i = 0; i < s.size();) {
        const char c = s[i];
        if (c == ' ') {
            ++i;
        } else if (c == '\'') {
            const size_t end = s.find('\'', i + 1);
            if (end == std::string::npos)
                throw std::string("unterminated text in ") + s;
            bytes.insert(bytes.end(), s.begin() + long(i + 1), s.begin() + long(end));
            i = end + 1;
        } else if (c == '<') {
            const size_t end = s.find('>', i + 1);
            if (end == std::string::npos)
                throw std::string("unterminated date in ") + s;
            const uint64_t date = dateOf(s.substr(i + 1, end - i - 1));
            for (int k = 7; k >= 0; --k)
                bytes.push_back(uint8_t(date >> (8 * k)));
            i = end + 1;
        } else {
            if (i + 1 >= s.size() || nibble(c) < 0 || nibble(s[i + 1]) < 0)
                throw std::string("bad hex in ") + s;
            bytes.push_back(uint8_t(nibble(c) << 4 | nibble(s[i + 1])));
            i += 2;
        }
    }
    return bytes;
}

} // namespace qotest
