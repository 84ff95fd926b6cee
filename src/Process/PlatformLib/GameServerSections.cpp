#include "PlatformLib/GameServerSections.h"

#include "PlatformLib/GameServerDataSections.h"

namespace PlatformLib {

namespace {

typedef EmbeddedArrayProperty<Int64Property, 8> IntColumnsProperty;
typedef EmbeddedArrayProperty<ConstStringProperty2L, 4> ConstStrColumnsProperty;
typedef EmbeddedArrayProperty<StringProperty2L, 4> StrColumnsProperty;

} // namespace

} // namespace PlatformLib

using namespace PlatformLib;

// A class's dated fields default to the UTC time its descriptor is built (setupTime), taken once
// per class so that all its dates agree and every later reset applies the same moment.

// ---- scoreboards and scores -----------------------------------------------------------

PLATFORMLIB_SECTION_BEGIN(ScoreboardFilterSection, "ScoreboardFilter")
PLATFORMLIB_SECTION_PROPERTY(EnumProperty<EnumScoreboardProperty>, PropertyID, ScoreboardProperty_Type)
PLATFORMLIB_SECTION_PROPERTY(EnumProperty<EnumScoreboardFilterOperator>, Operator,
                             ScoreboardFilterOperator_Equal)
PLATFORMLIB_SECTION_PROPERTY(ConstStringProperty2L, Parameter)
PLATFORMLIB_SECTION_END

PLATFORMLIB_SECTION_BEGIN(ScoreboardListRequestSection, "ScoreboardListRequest")
const DateTime setupTime = DateTime::UtcNow();
PLATFORMLIB_SECTION_PROPERTY(UInt64Property, OwnerID)
PLATFORMLIB_SECTION_PROPERTY(EnumProperty<EnumScoreboardVisibility>, Visibility, ScoreboardVisibility_Public)
PLATFORMLIB_SECTION_PROPERTY(EnumProperty<EnumScoreboardType>, Type, ScoreboardType_Highest)
PLATFORMLIB_SECTION_PROPERTY(EnumProperty<EnumScoreboardResetType>, ResetType, ScoreboardResetType_Permanent)
PLATFORMLIB_SECTION_PROPERTY(EnumProperty<EnumScoreboardStatusFilter>, SBStatus,
                             ScoreboardStatusFilter_Active)
PLATFORMLIB_SECTION_PROPERTY(DateTimeProperty, From, setupTime)
PLATFORMLIB_SECTION_PROPERTY(DateTimeProperty, To, setupTime)
PLATFORMLIB_SECTION_PROPERTY(UInt32Property, Priority, 1000000u)
PLATFORMLIB_SECTION_PROPERTY(UInt8Property, Filter)
PLATFORMLIB_SECTION_PROPERTY(ArrayProperty<ObjectProperty<ScoreboardFilterSection>>, PropertyFilters)
PLATFORMLIB_SECTION_PROPERTY(ArrayProperty<Int8Property>, Order)
PLATFORMLIB_SECTION_PROPERTY(UInt16Property, Offset)
PLATFORMLIB_SECTION_PROPERTY(UInt16Property, Limit)
PLATFORMLIB_SECTION_END

PLATFORMLIB_SECTION_BEGIN(ScoreboardResultSection, "ScoreboardResult")
const DateTime setupTime = DateTime::UtcNow();
PLATFORMLIB_SECTION_PROPERTY(UInt32Property, ScoreboardID)
PLATFORMLIB_SECTION_PROPERTY(ConstStringProperty1L, ScoreboardName)
PLATFORMLIB_SECTION_PROPERTY(UInt64Property, OwnerID)
PLATFORMLIB_SECTION_PROPERTY(ConstStringProperty1L, OwnerName)
PLATFORMLIB_SECTION_PROPERTY(ConstStringProperty1L, Creator)
PLATFORMLIB_SECTION_PROPERTY(EnumProperty<EnumScoreboardVisibility>, Visibility, ScoreboardVisibility_Public)
PLATFORMLIB_SECTION_PROPERTY(EnumProperty<EnumScoreboardType>, Type, ScoreboardType_Highest)
PLATFORMLIB_SECTION_PROPERTY(EnumProperty<EnumScoreboardResetType>, ResetType, ScoreboardResetType_Permanent)
PLATFORMLIB_SECTION_PROPERTY(ConstStringProperty1L, ResetInterval)
PLATFORMLIB_SECTION_PROPERTY(DateTimeProperty, NextResetDate, setupTime)
PLATFORMLIB_SECTION_PROPERTY(DateTimeProperty, ValidFrom, setupTime)
PLATFORMLIB_SECTION_PROPERTY(DateTimeProperty, ValidTo, setupTime)
PLATFORMLIB_SECTION_PROPERTY(UInt32Property, Priority, 1000000u)
PLATFORMLIB_SECTION_PROPERTY(IntColumnsProperty, IntProperty)
PLATFORMLIB_SECTION_PROPERTY(ConstStrColumnsProperty, StrProperty)
PLATFORMLIB_SECTION_PROPERTY(UInt32Property, Size)
PLATFORMLIB_SECTION_PROPERTY(UInt32Property, Season)
PLATFORMLIB_SECTION_PROPERTY(UInt64Property, TopUserID)
PLATFORMLIB_SECTION_PROPERTY(ConstStringProperty1L, TopUserName)
PLATFORMLIB_SECTION_PROPERTY(Int64Property, TopUserScore)
PLATFORMLIB_SECTION_PROPERTY(UInt32Property, UserRank)
PLATFORMLIB_SECTION_PROPERTY(Int64Property, UserScore)
PLATFORMLIB_SECTION_END

PLATFORMLIB_SECTION_BEGIN(ScoreboardResultListSection, "ScoreboardResultList")
PLATFORMLIB_SECTION_PROPERTY(UInt16Property, TotalSize)
PLATFORMLIB_SECTION_PROPERTY(ArrayProperty<ObjectProperty<ScoreboardResultSection>>, ScoreboardList)
PLATFORMLIB_SECTION_END

PLATFORMLIB_SECTION_BEGIN(ScoreboardCreateRequestSection, "ScoreboardCreateRequest")
const DateTime setupTime = DateTime::UtcNow();
PLATFORMLIB_SECTION_PROPERTY(ConstStringProperty1L, Name)
PLATFORMLIB_SECTION_PROPERTY(EnumProperty<EnumScoreboardVisibility>, Visibility, ScoreboardVisibility_Public)
PLATFORMLIB_SECTION_PROPERTY(EnumProperty<EnumScoreboardType>, Type, ScoreboardType_Highest)
PLATFORMLIB_SECTION_PROPERTY(EnumProperty<EnumScoreboardResetType>, ResetType, ScoreboardResetType_Permanent)
PLATFORMLIB_SECTION_PROPERTY(ConstStringProperty1L, ResetInterval)
PLATFORMLIB_SECTION_PROPERTY(DateTimeProperty, NextResetDate, setupTime)
PLATFORMLIB_SECTION_PROPERTY(DateTimeProperty, ValidFrom, setupTime)
PLATFORMLIB_SECTION_PROPERTY(DateTimeProperty, ValidTo, setupTime)
PLATFORMLIB_SECTION_PROPERTY(UInt32Property, Priority, 1000000u)
PLATFORMLIB_SECTION_PROPERTY(IntColumnsProperty, IntProperties)
PLATFORMLIB_SECTION_PROPERTY(StrColumnsProperty, StrProperties)
PLATFORMLIB_SECTION_END

PLATFORMLIB_SECTION_BEGIN(ScoreboardCreateResponseSection, "ScoreboardCreateResponse")
PLATFORMLIB_SECTION_PROPERTY(UInt32Property, ScoreboardID)
PLATFORMLIB_SECTION_END

PLATFORMLIB_SECTION_BEGIN(ScoreEntrySection, "ScoreEntry")
PLATFORMLIB_SECTION_PROPERTY(UInt32Property, ScoreboardID)
PLATFORMLIB_SECTION_PROPERTY(UInt32Property, Rank)
PLATFORMLIB_SECTION_PROPERTY(UInt64Property, Score)
PLATFORMLIB_SECTION_PROPERTY(Int32Property, ScoreGroup, int(0x80000000u))
PLATFORMLIB_SECTION_PROPERTY(DataProperty, Data)
PLATFORMLIB_SECTION_END

PLATFORMLIB_SECTION_BEGIN(ScoreboardGetAllScoreResponseSection, "ScoreboardGetAllScoreResponse")
PLATFORMLIB_SECTION_PROPERTY(ArrayProperty<ObjectProperty<ScoreEntrySection>>, Scores)
PLATFORMLIB_SECTION_END

// ---- matchups -------------------------------------------------------------------------

PLATFORMLIB_SECTION_BEGIN(MatchupGetUserInfoRequestSection, "MatchupGetUserInfoRequest")
PLATFORMLIB_SECTION_PROPERTY(ConstStringProperty1L, MatchupID)
PLATFORMLIB_SECTION_END

PLATFORMLIB_SECTION_BEGIN(MatchupGetUserInfoResponseSection, "MatchupGetUserInfoResponse")
const DateTime setupTime = DateTime::UtcNow();
PLATFORMLIB_SECTION_PROPERTY(UInt8Property, Level)
PLATFORMLIB_SECTION_PROPERTY(UInt8Property, MaxLevel)
PLATFORMLIB_SECTION_PROPERTY(UInt16Property, ScoreboardID)
PLATFORMLIB_SECTION_PROPERTY(UInt32Property, Points)
PLATFORMLIB_SECTION_PROPERTY(UInt32Property, Rank)
PLATFORMLIB_SECTION_PROPERTY(DataProperty, Data)
PLATFORMLIB_SECTION_PROPERTY(UInt32Property, ScoreboardGroupSize)
PLATFORMLIB_SECTION_PROPERTY(UInt32Property, Season)
PLATFORMLIB_SECTION_PROPERTY(DateTimeProperty, NextResetDate, setupTime)
PLATFORMLIB_SECTION_PROPERTY(UInt16Property, RisePercent)
PLATFORMLIB_SECTION_PROPERTY(UInt16Property, FallPercent)
PLATFORMLIB_SECTION_END

PLATFORMLIB_SECTION_BEGIN(MatchupStartRequestSection, "MatchupStartRequest")
PLATFORMLIB_SECTION_PROPERTY(ConstStringProperty1L, PoolID)
PLATFORMLIB_SECTION_END

PLATFORMLIB_SECTION_BEGIN(MatchupOpponentSection, "MatchupOpponent")
PLATFORMLIB_SECTION_PROPERTY(EnumProperty<EnumMatchupDifficulty>, Difficulty, MatchupDifficulty_Normal)
PLATFORMLIB_SECTION_PROPERTY(UInt64Property, ID)
PLATFORMLIB_SECTION_PROPERTY(ConstStringProperty1L, Name)
PLATFORMLIB_SECTION_PROPERTY(Int64Property, Score)
PLATFORMLIB_SECTION_END

PLATFORMLIB_SECTION_BEGIN(MatchupStartResponseSection, "MatchupStartResponse")
PLATFORMLIB_SECTION_PROPERTY(UInt8Property, Level)
PLATFORMLIB_SECTION_PROPERTY(UInt8Property, MaxLevel)
PLATFORMLIB_SECTION_PROPERTY(UInt32Property, Points)
PLATFORMLIB_SECTION_PROPERTY(ConstStringProperty1L, Data)
PLATFORMLIB_SECTION_PROPERTY(UInt32Property, Season)
PLATFORMLIB_SECTION_PROPERTY(UInt16Property, RisePercent)
PLATFORMLIB_SECTION_PROPERTY(UInt16Property, FallPercent)
PLATFORMLIB_SECTION_PROPERTY(ArrayProperty<ObjectProperty<MatchupOpponentSection>>, Opponents)
PLATFORMLIB_SECTION_END

PLATFORMLIB_SECTION_BEGIN(MatchupFinishRequestSection, "MatchupFinishRequest")
PLATFORMLIB_SECTION_PROPERTY(ConstStringProperty1L, PoolID)
PLATFORMLIB_SECTION_PROPERTY(Int64Property, OpponentScore)
PLATFORMLIB_SECTION_PROPERTY(Int64Property, UserScore)
PLATFORMLIB_SECTION_PROPERTY(EnumProperty<EnumMatchupDifficulty>, Difficulty, MatchupDifficulty_Normal)
PLATFORMLIB_SECTION_PROPERTY(UInt32Property, Season)
PLATFORMLIB_SECTION_END

PLATFORMLIB_SECTION_BEGIN(MatchupDetailsSection, "MatchupDetails")
PLATFORMLIB_SECTION_PROPERTY(ConstStringProperty1L, NameKey)
PLATFORMLIB_SECTION_PROPERTY(ConstStringProperty1L, ValueKey)
PLATFORMLIB_SECTION_PROPERTY(Float32Property, Value)
PLATFORMLIB_SECTION_END

PLATFORMLIB_SECTION_BEGIN(MatchupFinishResponseSection, "MatchupFinishResponse")
PLATFORMLIB_SECTION_PROPERTY(UInt8Property, Level)
PLATFORMLIB_SECTION_PROPERTY(UInt32Property, Points)
PLATFORMLIB_SECTION_PROPERTY(UInt8Property, LevelGained)
PLATFORMLIB_SECTION_PROPERTY(UInt32Property, PointsGained)
PLATFORMLIB_SECTION_PROPERTY(UInt32Property, NewRank)
PLATFORMLIB_SECTION_PROPERTY(UInt32Property, ScoreboardSize)
PLATFORMLIB_SECTION_PROPERTY(ConstStringProperty1L, Data)
PLATFORMLIB_SECTION_PROPERTY(ArrayProperty<ObjectProperty<MatchupDetailsSection>>, Details)
PLATFORMLIB_SECTION_END

PLATFORMLIB_SECTION_BEGIN(MatchupGetActiveScorePoolListRequestSection, "MatchupGetActiveScorePoolListRequest")
PLATFORMLIB_SECTION_PROPERTY(ConstStringProperty1L, MatchupID)
PLATFORMLIB_SECTION_END

PLATFORMLIB_SECTION_BEGIN(MatchupGetScorePoolListRequestSection, "MatchupGetScorePoolListRequest")
PLATFORMLIB_SECTION_PROPERTY(ConstStringProperty1L, MatchupID)
PLATFORMLIB_SECTION_END

PLATFORMLIB_SECTION_BEGIN(MatchupSeasonInfoRequestSection, "MatchupSeasonInfoRequest")
PLATFORMLIB_SECTION_PROPERTY(ConstStringProperty1L, MatchupID)
PLATFORMLIB_SECTION_END

PLATFORMLIB_SECTION_BEGIN(MatchupSeasonInfoResponseSection, "MatchupSeasonInfoResponse")
const DateTime setupTime = DateTime::UtcNow();
PLATFORMLIB_SECTION_PROPERTY(Int32Property, Season)
PLATFORMLIB_SECTION_PROPERTY(DateTimeProperty, NextResetDate, setupTime)
PLATFORMLIB_SECTION_END

// ---- score pools and the news feed ----------------------------------------------------

PLATFORMLIB_SECTION_BEGIN(ScorePoolSection, "ScorePool")
PLATFORMLIB_SECTION_PROPERTY(ConstStringProperty1L, Name)
PLATFORMLIB_SECTION_PROPERTY(ConstStringProperty1L, Description)
PLATFORMLIB_SECTION_PROPERTY(BoolProperty, Active)
PLATFORMLIB_SECTION_END

PLATFORMLIB_SECTION_BEGIN(ScorePoolListSection, "ScorePoolList")
const DateTime setupTime = DateTime::UtcNow();
PLATFORMLIB_SECTION_PROPERTY(DateTimeProperty, NextResetDate, setupTime)
PLATFORMLIB_SECTION_PROPERTY(DateTimeProperty, ValidFrom, setupTime)
PLATFORMLIB_SECTION_PROPERTY(DateTimeProperty, ValidTo, setupTime)
PLATFORMLIB_SECTION_PROPERTY(ArrayProperty<ObjectProperty<ScorePoolSection>>, ScorePools)
PLATFORMLIB_SECTION_END

PLATFORMLIB_SECTION_BEGIN(CreateNewsFeedEventSection, "CreateNewsFeedEvent")
PLATFORMLIB_SECTION_PROPERTY(ConstStringProperty1L, EventName)
PLATFORMLIB_SECTION_PROPERTY(ConstStringProperty2L, Parameters)
PLATFORMLIB_SECTION_END

PLATFORMLIB_SECTION_BEGIN(NewsFeedEventSection, "NewsFeedEvent")
const DateTime setupTime = DateTime::UtcNow();
PLATFORMLIB_SECTION_PROPERTY(UInt64Property, SenderID)
PLATFORMLIB_SECTION_PROPERTY(ConstStringProperty1L, SenderName)
PLATFORMLIB_SECTION_PROPERTY(ConstStringProperty1L, EventName)
PLATFORMLIB_SECTION_PROPERTY(ConstStringProperty2L, Parameters)
PLATFORMLIB_SECTION_PROPERTY(DateTimeProperty, ExpirationDate, setupTime)
PLATFORMLIB_SECTION_END

PLATFORMLIB_SECTION_BEGIN(NewsFeedSection, "NewsFeedData")
PLATFORMLIB_SECTION_PROPERTY(ArrayProperty<ObjectProperty<NewsFeedEventSection>>, Events)
PLATFORMLIB_SECTION_END

// ---- registration ---------------------------------------------------------------------

namespace PlatformLib {

// Queues every class in the table's order; the first registry request builds them in it.
PLATFORMLIB_REGISTER_GAME_SERVER_DATA_SECTIONS(kDataSections, kDataSectionCount)

// Each class's flag says that its registration was queued (defined after the table, so
// set after it during static initialisation).
#define PLATFORMLIB_GAME_SERVER_SECTION_FLAG_(Class, TypeName)                                               \
    bool Class::m_##Class##Registered = kDataSectionsRegistered;
PLATFORMLIB_GAME_SERVER_DATA_SECTIONS(PLATFORMLIB_GAME_SERVER_SECTION_FLAG_)
#undef PLATFORMLIB_GAME_SERVER_SECTION_FLAG_

} // namespace PlatformLib
