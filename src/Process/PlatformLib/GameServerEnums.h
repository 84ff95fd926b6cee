#pragma once

// The enumerations of the game-server sections (scoreboards, matchups, connections) and
// their name tables. Each has a 32-bit underlying type, so that any byte read from data
// can be held (and then refused as invalid) without leaving the type's range.

#include "PlatformLib/EnumProperty.h"

namespace PlatformLib {

// Values 2, 3 and 5 are not used.
enum eScoreboardProperty : int {
    ScoreboardProperty_Name = 0,
    ScoreboardProperty_Owner = 1,
    ScoreboardProperty_Type = 4,
    ScoreboardProperty_ResetInterval = 6,
    ScoreboardProperty_ResetDate = 7,
    ScoreboardProperty_ValidFrom = 8,
    ScoreboardProperty_ValidTo = 9,
    ScoreboardProperty_Priority = 10,
    ScoreboardProperty_IntProperty0 = 11,
    ScoreboardProperty_IntProperty1 = 12,
    ScoreboardProperty_IntProperty2 = 13,
    ScoreboardProperty_IntProperty3 = 14,
    ScoreboardProperty_IntProperty4 = 15,
    ScoreboardProperty_IntProperty5 = 16,
    ScoreboardProperty_IntProperty6 = 17,
    ScoreboardProperty_IntProperty7 = 18,
    ScoreboardProperty_StrProperty0 = 19,
    ScoreboardProperty_StrProperty1 = 20,
    ScoreboardProperty_StrProperty2 = 21,
    ScoreboardProperty_StrProperty3 = 22,
    ScoreboardProperty_Size = 23,
};

enum eScoreboardFilterOperator : int {
    ScoreboardFilterOperator_Equal = 0,
    ScoreboardFilterOperator_NotEqual = 1,
    ScoreboardFilterOperator_Greater = 2,
    ScoreboardFilterOperator_GreaterOrEqual = 3,
    ScoreboardFilterOperator_Smaller = 4,
    ScoreboardFilterOperator_SmallerOrEqual = 5,
};

enum eScoreboardVisibility : int {
    ScoreboardVisibility_Public = 0,
    ScoreboardVisibility_Friends = 1,
};

enum eScoreboardType : int {
    ScoreboardType_Latest = 0,
    ScoreboardType_Highest = 1,
    ScoreboardType_Cumulative = 2,
};

enum eScoreboardResetType : int {
    ScoreboardResetType_Permanent = 0,
    ScoreboardResetType_Periodic = 1,
    ScoreboardResetType_Tournament = 2,
    ScoreboardResetType_Matchup = 3,
};

// Bits: Finished 1, Active 2, Upcoming 4; 0 and 5 are not used.
enum eScoreboardStatusFilter : int {
    ScoreboardStatusFilter_Finished = 1,
    ScoreboardStatusFilter_Active = 2,
    ScoreboardStatusFilter_FinishedOrActive = 3,
    ScoreboardStatusFilter_Upcoming = 4,
    ScoreboardStatusFilter_ActiveOrUpcoming = 6,
    ScoreboardStatusFilter_All = 7,
};

enum eMatchupDifficulty : int {
    MatchupDifficulty_Easy = 0,
    MatchupDifficulty_Normal = 1,
    MatchupDifficulty_Hard = 2,
};

enum eGSConnectionType : int {
    GSConnectionType_None = 0,
    GSConnectionType_2G = 1,
    GSConnectionType_3G = 2,
    GSConnectionType_4G = 3,
    GSConnectionType_Wifi = 4,
    GSConnectionType_Wired = 5,
    GSConnectionType_MobileUnknown = 6,
};

PLATFORMLIB_ENUM_CLASS(ScoreboardProperty, eScoreboardProperty)
PLATFORMLIB_ENUM_CLASS(ScoreboardFilterOperator, eScoreboardFilterOperator)
PLATFORMLIB_ENUM_CLASS(ScoreboardVisibility, eScoreboardVisibility)
PLATFORMLIB_ENUM_CLASS(ScoreboardType, eScoreboardType)
PLATFORMLIB_ENUM_CLASS(ScoreboardResetType, eScoreboardResetType)
PLATFORMLIB_ENUM_CLASS(ScoreboardStatusFilter, eScoreboardStatusFilter)
PLATFORMLIB_ENUM_CLASS(MatchupDifficulty, eMatchupDifficulty)
PLATFORMLIB_ENUM_CLASS(ConnectionType, eGSConnectionType)

} // namespace PlatformLib
