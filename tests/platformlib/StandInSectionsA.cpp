// The second half of the stand-ins, in reverse table order.
#include "StandInSections.h"

// The log is a local static, built on the first call, so a descriptor set up while other units are
// still being initialised finds a finished vector. Set-up only appends to it.
std::vector<std::string>& standin::SetupLog() {
    static std::vector<std::string> log;
    return log;
}

// Each line defines SetupSectionDesc, which begins the descriptor under the given type name, logs
// that name and then registers the descriptor. Keep the lines in reverse, so that a registry in
// table order cannot have got it from here.
STANDIN_SECTION_IMPLEMENT(NewsFeedSection, "NewsFeedData")
STANDIN_SECTION_IMPLEMENT(NewsFeedEventSection, "NewsFeedEvent")
STANDIN_SECTION_IMPLEMENT(CreateNewsFeedEventSection, "CreateNewsFeedEvent")
STANDIN_SECTION_IMPLEMENT(ScorePoolListSection, "ScorePoolList")
STANDIN_SECTION_IMPLEMENT(ScorePoolSection, "ScorePool")
STANDIN_SECTION_IMPLEMENT(MatchupSeasonInfoResponseSection, "MatchupSeasonInfoResponse")
STANDIN_SECTION_IMPLEMENT(MatchupSeasonInfoRequestSection, "MatchupSeasonInfoRequest")
STANDIN_SECTION_IMPLEMENT(MatchupGetScorePoolListRequestSection, "MatchupGetScorePoolListRequest")
STANDIN_SECTION_IMPLEMENT(MatchupGetActiveScorePoolListRequestSection, "MatchupGetActiveScorePoolListRequest")
STANDIN_SECTION_IMPLEMENT(MatchupFinishResponseSection, "MatchupFinishResponse")
STANDIN_SECTION_IMPLEMENT(MatchupDetailsSection, "MatchupDetails")
STANDIN_SECTION_IMPLEMENT(MatchupFinishRequestSection, "MatchupFinishRequest")
STANDIN_SECTION_IMPLEMENT(MatchupStartResponseSection, "MatchupStartResponse")
STANDIN_SECTION_IMPLEMENT(DataBlockSection, "TestDataBlock")
