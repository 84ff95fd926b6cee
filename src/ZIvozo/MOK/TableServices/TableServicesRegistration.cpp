// The start-up registration of the table-service classes through which a table's logic
// reaches its host; their place in the type initializer's order is the "TableServices" list
// of GLRegistrationOrder.

#include "ZIvozo/MOK/TableServices/DotMatrixHandler.h"
#include "ZIvozo/MOK/TableServices/HighScores.h"
#include "ZIvozo/MOK/TableServices/OnScreenButtons.h"
#include "ZIvozo/MOK/TableServices/TableDebug.h"
#include "ZIvozo/MOK/TableServices/TableSettings.h"

namespace {

const GLTypeRegistrar tableServiceClasses[] = {
    GL_TYPE_REGISTRAR(DotMatrixHandler),
    GL_TYPE_REGISTRAR(TableNudgeInterface),
    GL_TYPE_REGISTRAR(DebugKeys),
    GL_TYPE_REGISTRAR(TableDebugInterface),
    GL_TYPE_REGISTRAR(SysEvent),
    GL_TYPE_REGISTRAR(OnScreenButtons),
    GL_TYPE_REGISTRAR(TableSettingsInterface),
    GL_TYPE_REGISTRAR(HighScoreInterface),
    GL_TYPE_REGISTRAR(DefaultHighScoreTable),
    GL_TYPE_REGISTRAR(AchievementAndTrophyBox),
    GL_TYPE_REGISTRAR(LegalStateChecker),
    GL_TYPE_REGISTRAR(HowToPlayInterface),
};

} // namespace

GL_REGISTER_TYPES(tableServiceClasses);
