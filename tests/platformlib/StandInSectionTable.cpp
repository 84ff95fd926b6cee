// The stand-ins' data-section unit: the game-server data section table over the stand-in
// classes, registered during static initialisation the way the real unit registers it.
#include "PlatformLib/GameServerDataSections.h"
#include "StandInSections.h"

namespace standin {

PLATFORMLIB_REGISTER_GAME_SERVER_DATA_SECTIONS(kSectionTable, kSectionTableCount)

} // namespace standin
