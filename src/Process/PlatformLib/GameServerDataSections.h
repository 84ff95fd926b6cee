#pragma once

// The game-server data sections in the order their unit registers them, each with the
// type name it registers under: X(class, type name). The unit that defines the classes
// registers them, in this order, with
//
//     PLATFORMLIB_REGISTER_GAME_SERVER_DATA_SECTIONS(kDataSections, kDataSectionCount)
//
// which defines the table (an array of SectionTableEntry and its row count) and adds it to
// the start-up table during static initialisation. The game-server time and telemetry
// sections register with their own units.

#include "PlatformLib/SectionTable.h"

#define PLATFORMLIB_GAME_SERVER_DATA_SECTIONS(X)                                                             \
    X(ScoreboardFilterSection, "ScoreboardFilter")                                                           \
    X(ScoreboardListRequestSection, "ScoreboardListRequest")                                                 \
    X(ScoreboardResultSection, "ScoreboardResult")                                                           \
    X(ScoreboardResultListSection, "ScoreboardResultList")                                                   \
    X(ScoreboardCreateRequestSection, "ScoreboardCreateRequest")                                             \
    X(ScoreboardCreateResponseSection, "ScoreboardCreateResponse")                                           \
    X(ScoreEntrySection, "ScoreEntry")                                                                       \
    X(ScoreboardGetAllScoreResponseSection, "ScoreboardGetAllScoreResponse")                                 \
    X(MatchupGetUserInfoRequestSection, "MatchupGetUserInfoRequest")                                         \
    X(MatchupGetUserInfoResponseSection, "MatchupGetUserInfoResponse")                                       \
    X(MatchupStartRequestSection, "MatchupStartRequest")                                                     \
    X(MatchupOpponentSection, "MatchupOpponent")                                                             \
    X(MatchupStartResponseSection, "MatchupStartResponse")                                                   \
    X(MatchupFinishRequestSection, "MatchupFinishRequest")                                                   \
    X(MatchupDetailsSection, "MatchupDetails")                                                               \
    X(MatchupFinishResponseSection, "MatchupFinishResponse")                                                 \
    X(MatchupGetActiveScorePoolListRequestSection, "MatchupGetActiveScorePoolListRequest")                   \
    X(MatchupGetScorePoolListRequestSection, "MatchupGetScorePoolListRequest")                               \
    X(MatchupSeasonInfoRequestSection, "MatchupSeasonInfoRequest")                                           \
    X(MatchupSeasonInfoResponseSection, "MatchupSeasonInfoResponse")                                         \
    X(ScorePoolSection, "ScorePool")                                                                         \
    X(ScorePoolListSection, "ScorePoolList")                                                                 \
    X(CreateNewsFeedEventSection, "CreateNewsFeedEvent")                                                     \
    X(NewsFeedEventSection, "NewsFeedEvent")                                                                 \
    X(NewsFeedSection, "NewsFeedData")

// Rows of the table above.
#define PLATFORMLIB_GAME_SERVER_DATA_SECTION_COUNT 25

#define PLATFORMLIB_GAME_SERVER_DATA_SECTION_ROW_(Class, TypeName)                                           \
    PLATFORMLIB_SECTION_TABLE_ROW(Class, TypeName),

#define PLATFORMLIB_REGISTER_GAME_SERVER_DATA_SECTIONS(Table, Count)                                         \
    const PlatformLib::SectionTableEntry Table[] = {                                                         \
        PLATFORMLIB_GAME_SERVER_DATA_SECTIONS(PLATFORMLIB_GAME_SERVER_DATA_SECTION_ROW_)};                   \
    const int Count = int(sizeof(Table) / sizeof(Table[0]));                                                 \
    [[maybe_unused]] static const bool Table##Registered = PlatformLib::RegisterSectionTable(Table, Count);
