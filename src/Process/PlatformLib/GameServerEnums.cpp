#include "PlatformLib/GameServerEnums.h"

namespace PlatformLib {

// The order of each table is the order of GetValueList; a value's first name wins in
// ToString.

EnumScoreboardProperty::EnumScoreboardPropertyDescriptor::EnumScoreboardPropertyDescriptor() {
    Add(ScoreboardProperty_Name, "Name");
    Add(ScoreboardProperty_Owner, "Owner");
    Add(ScoreboardProperty_Type, "Type");
    Add(ScoreboardProperty_ResetInterval, "ResetInterval");
    Add(ScoreboardProperty_ResetDate, "ResetDate");
    Add(ScoreboardProperty_ValidFrom, "ValidFrom");
    Add(ScoreboardProperty_ValidTo, "ValidTo");
    Add(ScoreboardProperty_Priority, "Priority");
    Add(ScoreboardProperty_IntProperty0, "IntProperty0");
    Add(ScoreboardProperty_IntProperty1, "IntProperty1");
    Add(ScoreboardProperty_IntProperty2, "IntProperty2");
    Add(ScoreboardProperty_IntProperty3, "IntProperty3");
    Add(ScoreboardProperty_IntProperty4, "IntProperty4");
    Add(ScoreboardProperty_IntProperty5, "IntProperty5");
    Add(ScoreboardProperty_IntProperty6, "IntProperty6");
    Add(ScoreboardProperty_IntProperty7, "IntProperty7");
    Add(ScoreboardProperty_StrProperty0, "StrProperty0");
    Add(ScoreboardProperty_StrProperty1, "StrProperty1");
    Add(ScoreboardProperty_StrProperty2, "StrProperty2");
    Add(ScoreboardProperty_StrProperty3, "StrProperty3");
    Add(ScoreboardProperty_Size, "Size");
}

EnumScoreboardFilterOperator::EnumScoreboardFilterOperatorDescriptor::
    EnumScoreboardFilterOperatorDescriptor() {
    Add(ScoreboardFilterOperator_Equal, "Equal");
    Add(ScoreboardFilterOperator_NotEqual, "NotEqual");
    Add(ScoreboardFilterOperator_Greater, "Greater");
    Add(ScoreboardFilterOperator_GreaterOrEqual, "GreaterOrEqual");
    Add(ScoreboardFilterOperator_Smaller, "Smaller");
    Add(ScoreboardFilterOperator_SmallerOrEqual, "SmallerOrEqual");
}

EnumScoreboardVisibility::EnumScoreboardVisibilityDescriptor::EnumScoreboardVisibilityDescriptor() {
    Add(ScoreboardVisibility_Public, "Public");
    Add(ScoreboardVisibility_Friends, "Friends");
}

EnumScoreboardType::EnumScoreboardTypeDescriptor::EnumScoreboardTypeDescriptor() {
    Add(ScoreboardType_Highest, "Highest");
    Add(ScoreboardType_Latest, "Latest");
    Add(ScoreboardType_Cumulative, "Cumulative");
}

EnumScoreboardResetType::EnumScoreboardResetTypeDescriptor::EnumScoreboardResetTypeDescriptor() {
    Add(ScoreboardResetType_Permanent, "Permanent");
    Add(ScoreboardResetType_Periodic, "Periodic");
    Add(ScoreboardResetType_Tournament, "Tournament");
    Add(ScoreboardResetType_Matchup, "Matchup");
}

EnumScoreboardStatusFilter::EnumScoreboardStatusFilterDescriptor::EnumScoreboardStatusFilterDescriptor() {
    Add(ScoreboardStatusFilter_Finished, "Finished");
    Add(ScoreboardStatusFilter_Active, "Active");
    Add(ScoreboardStatusFilter_FinishedOrActive, "FinishedOrActive");
    Add(ScoreboardStatusFilter_Upcoming, "Upcoming");
    Add(ScoreboardStatusFilter_ActiveOrUpcoming, "ActiveOrUpcoming");
    Add(ScoreboardStatusFilter_All, "All");
}

EnumMatchupDifficulty::EnumMatchupDifficultyDescriptor::EnumMatchupDifficultyDescriptor() {
    Add(MatchupDifficulty_Easy, "Easy");
    Add(MatchupDifficulty_Normal, "Normal");
    Add(MatchupDifficulty_Hard, "Hard");
}

EnumConnectionType::EnumConnectionTypeDescriptor::EnumConnectionTypeDescriptor() {
    Add(GSConnectionType_None, "None");
    Add(GSConnectionType_2G, "2G");
    Add(GSConnectionType_3G, "3G");
    Add(GSConnectionType_4G, "4G");
    Add(GSConnectionType_Wifi, "Wifi");
    Add(GSConnectionType_Wired, "Wired");
    Add(GSConnectionType_MobileUnknown, "MobileUnknown");
}

} // namespace PlatformLib
