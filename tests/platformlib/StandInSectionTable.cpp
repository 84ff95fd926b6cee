// The stand-ins' data-section unit: the game-server data section table, expanded over the
// stand-in classes, registered during static initialisation.
#include "PlatformLib/GameServerDataSections.h"
#include "StandInSections.h"

namespace standin {

#define STANDIN_ROW(Class, TypeName) PLATFORMLIB_SECTION_TABLE_ROW(Class, TypeName),
const PlatformLib::SectionTableEntry kSectionTable[] = {PLATFORMLIB_GAME_SERVER_DATA_SECTIONS(STANDIN_ROW)};
#undef STANDIN_ROW
const int kSectionTableCount = int(sizeof(kSectionTable) / sizeof(kSectionTable[0]));

[[maybe_unused]] static bool s_registered =
    PlatformLib::RegisterSectionTable(kSectionTable, kSectionTableCount);

} // namespace standin
