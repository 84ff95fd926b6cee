#pragma once

// The game-server data sections: the records of the game server's scoreboard, matchup,
// score-pool and news-feed services. Each class is a section of version 1 whose properties
// are its fields in record order, all of them in every version and none optional; the
// type name each registers under is in GameServerDataSections.h, which also fixes the
// order in which they are set up. Nothing in the program sends or receives these records
// yet: they are a vocabulary that configuration text and Section::Create reach by name.
//
// Text fields of type Qo::ConstString are views: a section read from a buffer points into
// that buffer, and one given a view by its setter points at the caller's text; whoever
// does either keeps those bytes alive while the section's texts are used. Qo::String
// fields own their text; arrays hold copies of their elements. Every DateTime field
// defaults to the UTC time at which its class's descriptor was built.

#include "PlatformLib/CompositeProperty.h"
#include "PlatformLib/DateTime.h"
#include "PlatformLib/GameServerEnums.h"
#include "PlatformLib/Property.h"
#include "PlatformLib/Section.h"
#include "PlatformLib/SectionTable.h"

#include "Qo/Array.h"
#include "Qo/String.h"

namespace PlatformLib {

// The section table of GameServerDataSections.h over the classes below, registered during
// static initialisation.
extern const SectionTableEntry kDataSections[];
extern const int kDataSectionCount;

// The class constructors: with (instance name, reset) in every class, and without
// arguments (no name, defaults applied) in the classes that are elements of arrays.
#define PLATFORMLIB_GAME_SERVER_SECTION_(Class)                                                              \
    PLATFORMLIB_SECTION(Class, PlatformLib::Section)                                                         \
public:                                                                                                      \
    Class(const Qo::PureString& name, bool reset) : Section(name, false) {                                   \
        SetupInstance(GetDescStatic(), reset);                                                               \
    }                                                                                                        \
    static bool m_##Class##Registered;

#define PLATFORMLIB_GAME_SERVER_ELEMENT_SECTION_(Class)                                                      \
    PLATFORMLIB_GAME_SERVER_SECTION_(Class)                                                                  \
public:                                                                                                      \
    Class() : Section(Qo::PureString(), false) {                                                             \
        SetupInstance(GetDescStatic(), true);                                                                \
    }

typedef Qo::EmbeddedFenceArray<long long, 8> tIntColumns;
typedef Qo::EmbeddedFenceArray<Qo::ConstString, 4> tConstStrColumns;
typedef Qo::EmbeddedFenceArray<Qo::String, 4> tStrColumns;

// ---- scoreboards and scores -----------------------------------------------------------

// One condition on a scoreboard property ("ScoreboardFilter").
class ScoreboardFilterSection : public Section {
    PLATFORMLIB_GAME_SERVER_ELEMENT_SECTION_(ScoreboardFilterSection)
    PLATFORMLIB_SECTION_FIELD(eScoreboardProperty, PropertyID)
    PLATFORMLIB_SECTION_FIELD(eScoreboardFilterOperator, Operator)
    PLATFORMLIB_SECTION_FIELD(Qo::ConstString, Parameter)
};

// A request for a list of scoreboards ("ScoreboardListRequest").
class ScoreboardListRequestSection : public Section {
    PLATFORMLIB_GAME_SERVER_SECTION_(ScoreboardListRequestSection)
    PLATFORMLIB_SECTION_FIELD(unsigned long long, OwnerID)
    PLATFORMLIB_SECTION_FIELD(eScoreboardVisibility, Visibility)
    PLATFORMLIB_SECTION_FIELD(eScoreboardType, Type)
    PLATFORMLIB_SECTION_FIELD(eScoreboardResetType, ResetType)
    PLATFORMLIB_SECTION_FIELD(eScoreboardStatusFilter, SBStatus)
    PLATFORMLIB_SECTION_FIELD(DateTime, From)
    PLATFORMLIB_SECTION_FIELD(DateTime, To)
    PLATFORMLIB_SECTION_FIELD(unsigned int, Priority)
    PLATFORMLIB_SECTION_FIELD(unsigned char, Filter)
    PLATFORMLIB_SECTION_FIELD(Qo::DynamicArray<ScoreboardFilterSection>, PropertyFilters)
    PLATFORMLIB_SECTION_FIELD(Qo::DynamicArray<signed char>, Order)
    PLATFORMLIB_SECTION_FIELD(unsigned short, Offset)
    PLATFORMLIB_SECTION_FIELD(unsigned short, Limit)
};

// One scoreboard as a list of scoreboards reports it ("ScoreboardResult").
class ScoreboardResultSection : public Section {
    PLATFORMLIB_GAME_SERVER_ELEMENT_SECTION_(ScoreboardResultSection)
    PLATFORMLIB_SECTION_FIELD(unsigned int, ScoreboardID)
    PLATFORMLIB_SECTION_FIELD(Qo::ConstString, ScoreboardName)
    PLATFORMLIB_SECTION_FIELD(unsigned long long, OwnerID)
    PLATFORMLIB_SECTION_FIELD(Qo::ConstString, OwnerName)
    PLATFORMLIB_SECTION_FIELD(Qo::ConstString, Creator)
    PLATFORMLIB_SECTION_FIELD(eScoreboardVisibility, Visibility)
    PLATFORMLIB_SECTION_FIELD(eScoreboardType, Type)
    PLATFORMLIB_SECTION_FIELD(eScoreboardResetType, ResetType)
    PLATFORMLIB_SECTION_FIELD(Qo::ConstString, ResetInterval)
    PLATFORMLIB_SECTION_FIELD(DateTime, NextResetDate)
    PLATFORMLIB_SECTION_FIELD(DateTime, ValidFrom)
    PLATFORMLIB_SECTION_FIELD(DateTime, ValidTo)
    PLATFORMLIB_SECTION_FIELD(unsigned int, Priority)
    PLATFORMLIB_SECTION_FIELD(tIntColumns, IntProperty)
    PLATFORMLIB_SECTION_FIELD(tConstStrColumns, StrProperty)
    PLATFORMLIB_SECTION_FIELD(unsigned int, Size)
    PLATFORMLIB_SECTION_FIELD(unsigned int, Season)
    PLATFORMLIB_SECTION_FIELD(unsigned long long, TopUserID)
    PLATFORMLIB_SECTION_FIELD(Qo::ConstString, TopUserName)
    PLATFORMLIB_SECTION_FIELD(long long, TopUserScore)
    PLATFORMLIB_SECTION_FIELD(unsigned int, UserRank)
    PLATFORMLIB_SECTION_FIELD(long long, UserScore)
};

// A list of scoreboards ("ScoreboardResultList").
class ScoreboardResultListSection : public Section {
    PLATFORMLIB_GAME_SERVER_SECTION_(ScoreboardResultListSection)
    PLATFORMLIB_SECTION_FIELD(unsigned short, TotalSize)
    PLATFORMLIB_SECTION_FIELD(Qo::DynamicArray<ScoreboardResultSection>, ScoreboardList)
};

// A request to create a scoreboard ("ScoreboardCreateRequest"); its text columns are owned.
class ScoreboardCreateRequestSection : public Section {
    PLATFORMLIB_GAME_SERVER_SECTION_(ScoreboardCreateRequestSection)
    PLATFORMLIB_SECTION_FIELD(Qo::ConstString, Name)
    PLATFORMLIB_SECTION_FIELD(eScoreboardVisibility, Visibility)
    PLATFORMLIB_SECTION_FIELD(eScoreboardType, Type)
    PLATFORMLIB_SECTION_FIELD(eScoreboardResetType, ResetType)
    PLATFORMLIB_SECTION_FIELD(Qo::ConstString, ResetInterval)
    PLATFORMLIB_SECTION_FIELD(DateTime, NextResetDate)
    PLATFORMLIB_SECTION_FIELD(DateTime, ValidFrom)
    PLATFORMLIB_SECTION_FIELD(DateTime, ValidTo)
    PLATFORMLIB_SECTION_FIELD(unsigned int, Priority)
    PLATFORMLIB_SECTION_FIELD(tIntColumns, IntProperties)
    PLATFORMLIB_SECTION_FIELD(tStrColumns, StrProperties)
};

// The answer to "ScoreboardCreateRequest" ("ScoreboardCreateResponse").
class ScoreboardCreateResponseSection : public Section {
    PLATFORMLIB_GAME_SERVER_SECTION_(ScoreboardCreateResponseSection)
    PLATFORMLIB_SECTION_FIELD(unsigned int, ScoreboardID)
};

// One score on a scoreboard ("ScoreEntry").
class ScoreEntrySection : public Section {
    PLATFORMLIB_GAME_SERVER_ELEMENT_SECTION_(ScoreEntrySection)
    PLATFORMLIB_SECTION_FIELD(unsigned int, ScoreboardID)
    PLATFORMLIB_SECTION_FIELD(unsigned int, Rank)
    PLATFORMLIB_SECTION_FIELD(unsigned long long, Score)
    PLATFORMLIB_SECTION_FIELD(int, ScoreGroup)
    PLATFORMLIB_SECTION_FIELD(RCOReference<DataBuffer>, Data)
};

// A list of scores ("ScoreboardGetAllScoreResponse").
class ScoreboardGetAllScoreResponseSection : public Section {
    PLATFORMLIB_GAME_SERVER_SECTION_(ScoreboardGetAllScoreResponseSection)
    PLATFORMLIB_SECTION_FIELD(Qo::DynamicArray<ScoreEntrySection>, Scores)
};

// ---- matchups -------------------------------------------------------------------------

// Asks for the player's standing in a matchup ("MatchupGetUserInfoRequest").
class MatchupGetUserInfoRequestSection : public Section {
    PLATFORMLIB_GAME_SERVER_SECTION_(MatchupGetUserInfoRequestSection)
    PLATFORMLIB_SECTION_FIELD(Qo::ConstString, MatchupID)
};

// The player's standing in a matchup ("MatchupGetUserInfoResponse"); its ScoreboardID
// takes two bytes, not four as in the scoreboard records.
class MatchupGetUserInfoResponseSection : public Section {
    PLATFORMLIB_GAME_SERVER_SECTION_(MatchupGetUserInfoResponseSection)
    PLATFORMLIB_SECTION_FIELD(unsigned char, Level)
    PLATFORMLIB_SECTION_FIELD(unsigned char, MaxLevel)
    PLATFORMLIB_SECTION_FIELD(unsigned short, ScoreboardID)
    PLATFORMLIB_SECTION_FIELD(unsigned int, Points)
    PLATFORMLIB_SECTION_FIELD(unsigned int, Rank)
    PLATFORMLIB_SECTION_FIELD(RCOReference<DataBuffer>, Data)
    PLATFORMLIB_SECTION_FIELD(unsigned int, ScoreboardGroupSize)
    PLATFORMLIB_SECTION_FIELD(unsigned int, Season)
    PLATFORMLIB_SECTION_FIELD(DateTime, NextResetDate)
    PLATFORMLIB_SECTION_FIELD(unsigned short, RisePercent)
    PLATFORMLIB_SECTION_FIELD(unsigned short, FallPercent)
};

// Asks to start a matchup in a pool ("MatchupStartRequest").
class MatchupStartRequestSection : public Section {
    PLATFORMLIB_GAME_SERVER_SECTION_(MatchupStartRequestSection)
    PLATFORMLIB_SECTION_FIELD(Qo::ConstString, PoolID)
};

// One opponent ("MatchupOpponent").
class MatchupOpponentSection : public Section {
    PLATFORMLIB_GAME_SERVER_ELEMENT_SECTION_(MatchupOpponentSection)
    PLATFORMLIB_SECTION_FIELD(eMatchupDifficulty, Difficulty)
    PLATFORMLIB_SECTION_FIELD(unsigned long long, ID)
    PLATFORMLIB_SECTION_FIELD(Qo::ConstString, Name)
    PLATFORMLIB_SECTION_FIELD(long long, Score)
};

// The answer to "MatchupStartRequest" ("MatchupStartResponse").
class MatchupStartResponseSection : public Section {
    PLATFORMLIB_GAME_SERVER_SECTION_(MatchupStartResponseSection)
    PLATFORMLIB_SECTION_FIELD(unsigned char, Level)
    PLATFORMLIB_SECTION_FIELD(unsigned char, MaxLevel)
    PLATFORMLIB_SECTION_FIELD(unsigned int, Points)
    PLATFORMLIB_SECTION_FIELD(Qo::ConstString, Data)
    PLATFORMLIB_SECTION_FIELD(unsigned int, Season)
    PLATFORMLIB_SECTION_FIELD(unsigned short, RisePercent)
    PLATFORMLIB_SECTION_FIELD(unsigned short, FallPercent)
    PLATFORMLIB_SECTION_FIELD(Qo::DynamicArray<MatchupOpponentSection>, Opponents)
};

// Reports the end of a matchup ("MatchupFinishRequest").
class MatchupFinishRequestSection : public Section {
    PLATFORMLIB_GAME_SERVER_SECTION_(MatchupFinishRequestSection)
    PLATFORMLIB_SECTION_FIELD(Qo::ConstString, PoolID)
    PLATFORMLIB_SECTION_FIELD(long long, OpponentScore)
    PLATFORMLIB_SECTION_FIELD(long long, UserScore)
    PLATFORMLIB_SECTION_FIELD(eMatchupDifficulty, Difficulty)
    PLATFORMLIB_SECTION_FIELD(unsigned int, Season)
};

// One detail line of a finished matchup ("MatchupDetails").
class MatchupDetailsSection : public Section {
    PLATFORMLIB_GAME_SERVER_ELEMENT_SECTION_(MatchupDetailsSection)
    PLATFORMLIB_SECTION_FIELD(Qo::ConstString, NameKey)
    PLATFORMLIB_SECTION_FIELD(Qo::ConstString, ValueKey)
    PLATFORMLIB_SECTION_FIELD(float, Value)
};

// The answer to "MatchupFinishRequest" ("MatchupFinishResponse").
class MatchupFinishResponseSection : public Section {
    PLATFORMLIB_GAME_SERVER_SECTION_(MatchupFinishResponseSection)
    PLATFORMLIB_SECTION_FIELD(unsigned char, Level)
    PLATFORMLIB_SECTION_FIELD(unsigned int, Points)
    PLATFORMLIB_SECTION_FIELD(unsigned char, LevelGained)
    PLATFORMLIB_SECTION_FIELD(unsigned int, PointsGained)
    PLATFORMLIB_SECTION_FIELD(unsigned int, NewRank)
    PLATFORMLIB_SECTION_FIELD(unsigned int, ScoreboardSize)
    PLATFORMLIB_SECTION_FIELD(Qo::ConstString, Data)
    PLATFORMLIB_SECTION_FIELD(Qo::DynamicArray<MatchupDetailsSection>, Details)
};

// Asks for the active score pools of a matchup ("MatchupGetActiveScorePoolListRequest").
class MatchupGetActiveScorePoolListRequestSection : public Section {
    PLATFORMLIB_GAME_SERVER_SECTION_(MatchupGetActiveScorePoolListRequestSection)
    PLATFORMLIB_SECTION_FIELD(Qo::ConstString, MatchupID)
};

// Asks for the score pools of a matchup ("MatchupGetScorePoolListRequest").
class MatchupGetScorePoolListRequestSection : public Section {
    PLATFORMLIB_GAME_SERVER_SECTION_(MatchupGetScorePoolListRequestSection)
    PLATFORMLIB_SECTION_FIELD(Qo::ConstString, MatchupID)
};

// Asks for the season of a matchup ("MatchupSeasonInfoRequest").
class MatchupSeasonInfoRequestSection : public Section {
    PLATFORMLIB_GAME_SERVER_SECTION_(MatchupSeasonInfoRequestSection)
    PLATFORMLIB_SECTION_FIELD(Qo::ConstString, MatchupID)
};

// A matchup's season ("MatchupSeasonInfoResponse"); the one signed Season.
class MatchupSeasonInfoResponseSection : public Section {
    PLATFORMLIB_GAME_SERVER_SECTION_(MatchupSeasonInfoResponseSection)
    PLATFORMLIB_SECTION_FIELD(int, Season)
    PLATFORMLIB_SECTION_FIELD(DateTime, NextResetDate)
};

// ---- score pools and the news feed ----------------------------------------------------

// One score pool ("ScorePool").
class ScorePoolSection : public Section {
    PLATFORMLIB_GAME_SERVER_ELEMENT_SECTION_(ScorePoolSection)
    PLATFORMLIB_SECTION_FIELD(Qo::ConstString, Name)
    PLATFORMLIB_SECTION_FIELD(Qo::ConstString, Description)
    PLATFORMLIB_SECTION_FIELD(bool, Active)
};

// A list of score pools with its reset date and validity ("ScorePoolList").
class ScorePoolListSection : public Section {
    PLATFORMLIB_GAME_SERVER_SECTION_(ScorePoolListSection)
    PLATFORMLIB_SECTION_FIELD(DateTime, NextResetDate)
    PLATFORMLIB_SECTION_FIELD(DateTime, ValidFrom)
    PLATFORMLIB_SECTION_FIELD(DateTime, ValidTo)
    PLATFORMLIB_SECTION_FIELD(Qo::DynamicArray<ScorePoolSection>, ScorePools)
};

// Asks to post a news-feed event ("CreateNewsFeedEvent").
class CreateNewsFeedEventSection : public Section {
    PLATFORMLIB_GAME_SERVER_SECTION_(CreateNewsFeedEventSection)
    PLATFORMLIB_SECTION_FIELD(Qo::ConstString, EventName)
    PLATFORMLIB_SECTION_FIELD(Qo::ConstString, Parameters)
};

// One news-feed event ("NewsFeedEvent").
class NewsFeedEventSection : public Section {
    PLATFORMLIB_GAME_SERVER_ELEMENT_SECTION_(NewsFeedEventSection)
    PLATFORMLIB_SECTION_FIELD(unsigned long long, SenderID)
    PLATFORMLIB_SECTION_FIELD(Qo::ConstString, SenderName)
    PLATFORMLIB_SECTION_FIELD(Qo::ConstString, EventName)
    PLATFORMLIB_SECTION_FIELD(Qo::ConstString, Parameters)
    PLATFORMLIB_SECTION_FIELD(DateTime, ExpirationDate)
};

// A news feed, registered as "NewsFeedData".
class NewsFeedSection : public Section {
    PLATFORMLIB_GAME_SERVER_SECTION_(NewsFeedSection)
    PLATFORMLIB_SECTION_FIELD(Qo::DynamicArray<NewsFeedEventSection>, Events)
};

#undef PLATFORMLIB_GAME_SERVER_ELEMENT_SECTION_
#undef PLATFORMLIB_GAME_SERVER_SECTION_

} // namespace PlatformLib
