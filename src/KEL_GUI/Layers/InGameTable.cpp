/*
 * Answers questions about the running table by starting from the table flow object's instance
 * pointer, with Played built on Host and GameRunning on Played, so a null at an early step comes
 * out as null or false at the end.
 */
#include "KEL_GUI/Layers/InGameTable.h"

#include "App/TableInfo.h"
#include "Table/PlayTable.h"
#include "ZIvozo/MOK/GLTable.h"
#include "ZIvozo/MOK/GameFlowObject_Table.h"

namespace InGameTable {

GLTable* Host(bool second) {
    GameFlowObject_Table* flow = GameFlowObject_Table::m_Instance;
    if (flow == nullptr)
        return nullptr;
    return second ? flow->GetSecondTable() : flow->GetTable();
}

PlayTable* Played(bool second) {
    GLTable* host = Host(second);
    return host != nullptr ? host->GetPlayTable() : nullptr;
}

// Falls back to nodes[0] when firstNode is unset, so the result is not null even without a running
// table.
Controller::Node* Node(bool second) {
    if (second)
        return &controller.nodes[1];
    return controller.firstNode != nullptr ? controller.firstNode : &controller.nodes[0];
}

bool GameRunning(bool second) {
    PlayTable* table = Played(second);
    return table != nullptr && table->gameRunning;
}

Qo::String Folder() {
    GameFlowObject_Table* flow = GameFlowObject_Table::m_Instance;
    if (flow == nullptr)
        return Qo::String();
    return flow->GetTableInfo().rootPath;
}

// The ".." test looks one character ahead within the length: "a.b" passes, "a..b" is refused, and
// an empty name passes.
bool IsSafeTextureName(const Qo::PureString& name) {
    if (name.getLength() > 64)
        return false;
    for (int i = 0; i < name.getLength(); ++i) {
        const char c = name[i];
        if (c == '/' || c == '\\' || c == '|' || c == '\0')
            return false;
        if (c == '.' && i + 1 < name.getLength() && name[i + 1] == '.')
            return false;
    }
    return true;
}

} // namespace InGameTable
