#include "PlatformLib/GameServerSections.h"

#include "PlatformLib/GameServerDataSections.h"

#include "Qo/Time.h"

namespace PlatformLib {

namespace {

// The default of every date of a class: the UTC time its descriptor is built, taken once
// per class so that all its dates agree and every later reset applies the same moment.
DateTime SetupTime() {
    Qo::BigTime now;
    now.setToUtcTime();
    DateTime date;
    date.FromQoTime(now);
    return date;
}

typedef EmbeddedArrayProperty<Int64Property, 8> IntColumnsProperty;
typedef EmbeddedArrayProperty<ConstStringProperty2L, 4> ConstStrColumnsProperty;
typedef EmbeddedArrayProperty<StringProperty2L, 4> StrColumnsProperty;

} // namespace

} // namespace PlatformLib

using namespace PlatformLib;

// In a SetupSectionDesc whose class is S: the field Name as a property of kind Kind,
// built once, appended to the descriptor; the optional last argument is its default.
#define GS_PROPERTY(Kind, Name, ...)                                                                         \
    static Kind s_##Name(desc.NextIndex(), #Name, &S::m_##Name, &S::Set##Name, &S::Get##Name,                \
                         ##__VA_ARGS__);                                                                     \
    desc.AddProperty(&s_##Name);

#define GS_BEGIN(Class, TypeName)                                                                            \
    PLATFORMLIB_SECTION_IMPLEMENT(Class)                                                                     \
    void Class::SetupSectionDesc(SectionDesc& desc, bool* setupFlag) {                                       \
        typedef Class S;                                                                                     \
        desc.Begin(*ParentSection::GetDescStatic(), setupFlag, TypeName, 1, &Create);

#define GS_END                                                                                               \
    Section::RegisterSection(&desc);                                                                         \
    }

// ---- scoreboards and scores -----------------------------------------------------------

GS_BEGIN(ScoreboardFilterSection, "ScoreboardFilter")
GS_PROPERTY(EnumProperty<EnumScoreboardProperty>, PropertyID, ScoreboardProperty_Type)
GS_PROPERTY(EnumProperty<EnumScoreboardFilterOperator>, Operator, ScoreboardFilterOperator_Equal)
GS_PROPERTY(ConstStringProperty2L, Parameter)
GS_END

GS_BEGIN(ScoreboardListRequestSection, "ScoreboardListRequest")
const DateTime setupTime = SetupTime();
GS_PROPERTY(UInt64Property, OwnerID)
GS_PROPERTY(EnumProperty<EnumScoreboardVisibility>, Visibility, ScoreboardVisibility_Public)
GS_PROPERTY(EnumProperty<EnumScoreboardType>, Type, ScoreboardType_Highest)
GS_PROPERTY(EnumProperty<EnumScoreboardResetType>, ResetType, ScoreboardResetType_Permanent)
GS_PROPERTY(EnumProperty<EnumScoreboardStatusFilter>, SBStatus, ScoreboardStatusFilter_Active)
GS_PROPERTY(DateTimeProperty, From, setupTime)
GS_PROPERTY(DateTimeProperty, To, setupTime)
GS_PROPERTY(UInt32Property, Priority, 1000000u)
GS_PROPERTY(UInt8Property, Filter)
GS_PROPERTY(ArrayProperty<ObjectProperty<ScoreboardFilterSection>>, PropertyFilters)
GS_PROPERTY(ArrayProperty<Int8Property>, Order)
GS_PROPERTY(UInt16Property, Offset)
GS_PROPERTY(UInt16Property, Limit)
GS_END

GS_BEGIN(ScoreboardResultSection, "ScoreboardResult")
const DateTime setupTime = SetupTime();
GS_PROPERTY(UInt32Property, ScoreboardID)
GS_PROPERTY(ConstStringProperty1L, ScoreboardName)
GS_PROPERTY(UInt64Property, OwnerID)
GS_PROPERTY(ConstStringProperty1L, OwnerName)
GS_PROPERTY(ConstStringProperty1L, Creator)
GS_PROPERTY(EnumProperty<EnumScoreboardVisibility>, Visibility, ScoreboardVisibility_Public)
GS_PROPERTY(EnumProperty<EnumScoreboardType>, Type, ScoreboardType_Highest)
GS_PROPERTY(EnumProperty<EnumScoreboardResetType>, ResetType, ScoreboardResetType_Permanent)
GS_PROPERTY(ConstStringProperty1L, ResetInterval)
GS_PROPERTY(DateTimeProperty, NextResetDate, setupTime)
GS_PROPERTY(DateTimeProperty, ValidFrom, setupTime)
GS_PROPERTY(DateTimeProperty, ValidTo, setupTime)
GS_PROPERTY(UInt32Property, Priority, 1000000u)
GS_PROPERTY(IntColumnsProperty, IntProperty)
GS_PROPERTY(ConstStrColumnsProperty, StrProperty)
GS_PROPERTY(UInt32Property, Size)
GS_PROPERTY(UInt32Property, Season)
GS_PROPERTY(UInt64Property, TopUserID)
GS_PROPERTY(ConstStringProperty1L, TopUserName)
GS_PROPERTY(Int64Property, TopUserScore)
GS_PROPERTY(UInt32Property, UserRank)
GS_PROPERTY(Int64Property, UserScore)
GS_END

GS_BEGIN(ScoreboardResultListSection, "ScoreboardResultList")
GS_PROPERTY(UInt16Property, TotalSize)
GS_PROPERTY(ArrayProperty<ObjectProperty<ScoreboardResultSection>>, ScoreboardList)
GS_END

GS_BEGIN(ScoreboardCreateRequestSection, "ScoreboardCreateRequest")
const DateTime setupTime = SetupTime();
GS_PROPERTY(ConstStringProperty1L, Name)
GS_PROPERTY(EnumProperty<EnumScoreboardVisibility>, Visibility, ScoreboardVisibility_Public)
GS_PROPERTY(EnumProperty<EnumScoreboardType>, Type, ScoreboardType_Highest)
GS_PROPERTY(EnumProperty<EnumScoreboardResetType>, ResetType, ScoreboardResetType_Permanent)
GS_PROPERTY(ConstStringProperty1L, ResetInterval)
GS_PROPERTY(DateTimeProperty, NextResetDate, setupTime)
GS_PROPERTY(DateTimeProperty, ValidFrom, setupTime)
GS_PROPERTY(DateTimeProperty, ValidTo, setupTime)
GS_PROPERTY(UInt32Property, Priority, 1000000u)
GS_PROPERTY(IntColumnsProperty, IntProperties)
GS_PROPERTY(StrColumnsProperty, StrProperties)
GS_END

GS_BEGIN(ScoreboardCreateResponseSection, "ScoreboardCreateResponse")
GS_PROPERTY(UInt32Property, ScoreboardID)
GS_END

GS_BEGIN(ScoreEntrySection, "ScoreEntry")
GS_PROPERTY(UInt32Property, ScoreboardID)
GS_PROPERTY(UInt32Property, Rank)
GS_PROPERTY(UInt64Property, Score)
GS_PROPERTY(Int32Property, ScoreGroup, int(0x80000000u))
GS_PROPERTY(DataProperty, Data)
GS_END

GS_BEGIN(ScoreboardGetAllScoreResponseSection, "ScoreboardGetAllScoreResponse")
GS_PROPERTY(ArrayProperty<ObjectProperty<ScoreEntrySection>>, Scores)
GS_END

// ---- matchups -------------------------------------------------------------------------

GS_BEGIN(MatchupGetUserInfoRequestSection, "MatchupGetUserInfoRequest")
GS_PROPERTY(ConstStringProperty1L, MatchupID)
GS_END

GS_BEGIN(MatchupGetUserInfoResponseSection, "MatchupGetUserInfoResponse")
const DateTime setupTime = SetupTime();
GS_PROPERTY(UInt8Property, Level)
GS_PROPERTY(UInt8Property, MaxLevel)
GS_PROPERTY(UInt16Property, ScoreboardID)
GS_PROPERTY(UInt32Property, Points)
GS_PROPERTY(UInt32Property, Rank)
GS_PROPERTY(DataProperty, Data)
GS_PROPERTY(UInt32Property, ScoreboardGroupSize)
GS_PROPERTY(UInt32Property, Season)
GS_PROPERTY(DateTimeProperty, NextResetDate, setupTime)
GS_PROPERTY(UInt16Property, RisePercent)
GS_PROPERTY(UInt16Property, FallPercent)
GS_END

GS_BEGIN(MatchupStartRequestSection, "MatchupStartRequest")
GS_PROPERTY(ConstStringProperty1L, PoolID)
GS_END

GS_BEGIN(MatchupOpponentSection, "MatchupOpponent")
GS_PROPERTY(EnumProperty<EnumMatchupDifficulty>, Difficulty, MatchupDifficulty_Normal)
GS_PROPERTY(UInt64Property, ID)
GS_PROPERTY(ConstStringProperty1L, Name)
GS_PROPERTY(Int64Property, Score)
GS_END

GS_BEGIN(MatchupStartResponseSection, "MatchupStartResponse")
GS_PROPERTY(UInt8Property, Level)
GS_PROPERTY(UInt8Property, MaxLevel)
GS_PROPERTY(UInt32Property, Points)
GS_PROPERTY(ConstStringProperty1L, Data)
GS_PROPERTY(UInt32Property, Season)
GS_PROPERTY(UInt16Property, RisePercent)
GS_PROPERTY(UInt16Property, FallPercent)
GS_PROPERTY(ArrayProperty<ObjectProperty<MatchupOpponentSection>>, Opponents)
GS_END

GS_BEGIN(MatchupFinishRequestSection, "MatchupFinishRequest")
GS_PROPERTY(ConstStringProperty1L, PoolID)
GS_PROPERTY(Int64Property, OpponentScore)
GS_PROPERTY(Int64Property, UserScore)
GS_PROPERTY(EnumProperty<EnumMatchupDifficulty>, Difficulty, MatchupDifficulty_Normal)
GS_PROPERTY(UInt32Property, Season)
GS_END

GS_BEGIN(MatchupDetailsSection, "MatchupDetails")
GS_PROPERTY(ConstStringProperty1L, NameKey)
GS_PROPERTY(ConstStringProperty1L, ValueKey)
GS_PROPERTY(Float32Property, Value)
GS_END

GS_BEGIN(MatchupFinishResponseSection, "MatchupFinishResponse")
GS_PROPERTY(UInt8Property, Level)
GS_PROPERTY(UInt32Property, Points)
GS_PROPERTY(UInt8Property, LevelGained)
GS_PROPERTY(UInt32Property, PointsGained)
GS_PROPERTY(UInt32Property, NewRank)
GS_PROPERTY(UInt32Property, ScoreboardSize)
GS_PROPERTY(ConstStringProperty1L, Data)
GS_PROPERTY(ArrayProperty<ObjectProperty<MatchupDetailsSection>>, Details)
GS_END

GS_BEGIN(MatchupGetActiveScorePoolListRequestSection, "MatchupGetActiveScorePoolListRequest")
GS_PROPERTY(ConstStringProperty1L, MatchupID)
GS_END

GS_BEGIN(MatchupGetScorePoolListRequestSection, "MatchupGetScorePoolListRequest")
GS_PROPERTY(ConstStringProperty1L, MatchupID)
GS_END

GS_BEGIN(MatchupSeasonInfoRequestSection, "MatchupSeasonInfoRequest")
GS_PROPERTY(ConstStringProperty1L, MatchupID)
GS_END

GS_BEGIN(MatchupSeasonInfoResponseSection, "MatchupSeasonInfoResponse")
const DateTime setupTime = SetupTime();
GS_PROPERTY(Int32Property, Season)
GS_PROPERTY(DateTimeProperty, NextResetDate, setupTime)
GS_END

// ---- score pools and the news feed ----------------------------------------------------

GS_BEGIN(ScorePoolSection, "ScorePool")
GS_PROPERTY(ConstStringProperty1L, Name)
GS_PROPERTY(ConstStringProperty1L, Description)
GS_PROPERTY(BoolProperty, Active)
GS_END

GS_BEGIN(ScorePoolListSection, "ScorePoolList")
const DateTime setupTime = SetupTime();
GS_PROPERTY(DateTimeProperty, NextResetDate, setupTime)
GS_PROPERTY(DateTimeProperty, ValidFrom, setupTime)
GS_PROPERTY(DateTimeProperty, ValidTo, setupTime)
GS_PROPERTY(ArrayProperty<ObjectProperty<ScorePoolSection>>, ScorePools)
GS_END

GS_BEGIN(CreateNewsFeedEventSection, "CreateNewsFeedEvent")
GS_PROPERTY(ConstStringProperty1L, EventName)
GS_PROPERTY(ConstStringProperty2L, Parameters)
GS_END

GS_BEGIN(NewsFeedEventSection, "NewsFeedEvent")
const DateTime setupTime = SetupTime();
GS_PROPERTY(UInt64Property, SenderID)
GS_PROPERTY(ConstStringProperty1L, SenderName)
GS_PROPERTY(ConstStringProperty1L, EventName)
GS_PROPERTY(ConstStringProperty2L, Parameters)
GS_PROPERTY(DateTimeProperty, ExpirationDate, setupTime)
GS_END

GS_BEGIN(NewsFeedSection, "NewsFeedData")
GS_PROPERTY(ArrayProperty<ObjectProperty<NewsFeedEventSection>>, Events)
GS_END

#undef GS_BEGIN
#undef GS_END
#undef GS_PROPERTY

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
