#pragma once

// Stand-ins for the game-server data section classes: same class names, no fields. Their
// own units never call Register(); only the section table registers them
// (StandInSectionTable.cpp), so the order cannot come from the order the units are linked.

#include "PlatformLib/Section.h"
#include "PlatformLib/SectionTable.h"

#include <string>
#include <vector>

namespace standin {

// Type names in the order the stand-ins' descriptors were set up.
std::vector<std::string>& SetupLog();

// The game-server data section table over the stand-ins (StandInSectionTable.cpp).
extern const PlatformLib::SectionTableEntry kSectionTable[];
extern const int kSectionTableCount;

#define STANDIN_SECTION(Class)                                                                               \
    class Class : public PlatformLib::Section {                                                              \
        PLATFORMLIB_SECTION(Class, PlatformLib::Section)                                                     \
    public:                                                                                                  \
        Class(const Qo::PureString& name = Qo::PureString(), bool reset = true) : Section(name, false) {     \
            SetupInstance(GetDescStatic(), reset);                                                           \
        }                                                                                                    \
    };

STANDIN_SECTION(ScoreboardFilterSection)
STANDIN_SECTION(ScoreboardListRequestSection)
STANDIN_SECTION(ScoreboardResultSection)
STANDIN_SECTION(ScoreboardResultListSection)
STANDIN_SECTION(ScoreboardCreateRequestSection)
STANDIN_SECTION(ScoreboardCreateResponseSection)
STANDIN_SECTION(ScoreEntrySection)
STANDIN_SECTION(ScoreboardGetAllScoreResponseSection)
STANDIN_SECTION(MatchupGetUserInfoRequestSection)
STANDIN_SECTION(MatchupGetUserInfoResponseSection)
STANDIN_SECTION(MatchupStartRequestSection)
STANDIN_SECTION(MatchupOpponentSection)
STANDIN_SECTION(MatchupStartResponseSection)
STANDIN_SECTION(MatchupFinishRequestSection)
STANDIN_SECTION(MatchupDetailsSection)
STANDIN_SECTION(MatchupFinishResponseSection)
STANDIN_SECTION(MatchupGetActiveScorePoolListRequestSection)
STANDIN_SECTION(MatchupGetScorePoolListRequestSection)
STANDIN_SECTION(MatchupSeasonInfoRequestSection)
STANDIN_SECTION(MatchupSeasonInfoResponseSection)
STANDIN_SECTION(ScorePoolSection)
STANDIN_SECTION(ScorePoolListSection)
STANDIN_SECTION(CreateNewsFeedEventSection)
STANDIN_SECTION(NewsFeedEventSection)
STANDIN_SECTION(NewsFeedSection)

// A data block without Register() ("TestDataBlock"): it joins the registry when its
// descriptor is first built.
STANDIN_SECTION(DataBlockSection)

#undef STANDIN_SECTION

} // namespace standin

// In a stand-in unit: the class's definitions with its own type name, logging its set-up.
#define STANDIN_SECTION_IMPLEMENT(Class, TypeName)                                                           \
    PLATFORMLIB_SECTION_IMPLEMENT(standin::Class)                                                            \
    void standin::Class::SetupSectionDesc(PlatformLib::SectionDesc& desc, bool* setupFlag) {                 \
        desc.Begin(*ParentSection::GetDescStatic(), setupFlag, TypeName, 1, &Create);                        \
        SetupLog().push_back(TypeName);                                                                      \
        PlatformLib::Section::RegisterSection(&desc);                                                        \
    }
