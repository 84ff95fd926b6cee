#include "ZIvozo/MOK/GameProgram.h"

#include "App/Driver.h"
#include "App/InitAppObject.h"
#include "App/ShellSeams.h"
#include "ZIvozo/MOK/GLTable.h"
#include "ZIvozo/MOK/GameFlowObject_Table.h"
#include "ZIvozo/MOK/MOK.h"

namespace {

// A table started from the command line: single play, the table's own models, as a table
// chosen in the menus starts.
GameFlowObject* makeTableFlow(TableInfo& info) {
    GameFlowObject_Table* flow = new GameFlowObject_Table;
    if (!flow->setMetaInfo(info, 0, Qo::PureString("table.qom"), Qo::PureString("score.qom"))) {
        delete flow;
        return nullptr;
    }
    return flow;
}

// The start key: a finished game starts again, as the pause menu's restart does.
void restartFinishedTable() {
    GameFlowObject_Table* flow = GameFlowObject_Table::m_Instance;
    if (flow && flow->GetTable() && flow->GetTable()->IsGameOver())
        flow->Restart();
}

} // namespace

void installGameProgram() {
    // The game's table-logic host interface replaces the shell's inert table runtime.
    Seams::current.tableRuntime = &MOKTableRuntime();
    linuxTableFlowMaker = &makeTableFlow;
    driverStartKey = &restartFinishedTable;
}
