// The first half of the stand-ins, in reverse table order.
#include "StandInSections.h"

// The parent's descriptor is fetched as an argument of Begin, so a parent is set up before its
// child logs a name. Begin and the log get the same macro argument, so an entry in SetupLog() is
// the type name the descriptor was begun with.
STANDIN_SECTION_IMPLEMENT(MatchupOpponentSection, "MatchupOpponent")
STANDIN_SECTION_IMPLEMENT(MatchupStartRequestSection, "MatchupStartRequest")
STANDIN_SECTION_IMPLEMENT(MatchupGetUserInfoResponseSection, "MatchupGetUserInfoResponse")
STANDIN_SECTION_IMPLEMENT(MatchupGetUserInfoRequestSection, "MatchupGetUserInfoRequest")
STANDIN_SECTION_IMPLEMENT(ScoreboardGetAllScoreResponseSection, "ScoreboardGetAllScoreResponse")
STANDIN_SECTION_IMPLEMENT(ScoreEntrySection, "ScoreEntry")
STANDIN_SECTION_IMPLEMENT(ScoreboardCreateResponseSection, "ScoreboardCreateResponse")
STANDIN_SECTION_IMPLEMENT(ScoreboardCreateRequestSection, "ScoreboardCreateRequest")
STANDIN_SECTION_IMPLEMENT(ScoreboardResultListSection, "ScoreboardResultList")
STANDIN_SECTION_IMPLEMENT(ScoreboardResultSection, "ScoreboardResult")
STANDIN_SECTION_IMPLEMENT(ScoreboardListRequestSection, "ScoreboardListRequest")
STANDIN_SECTION_IMPLEMENT(ScoreboardFilterSection, "ScoreboardFilter")
