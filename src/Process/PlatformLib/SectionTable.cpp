/*
 * Adds a table of descriptor functions to the start-up table as one unit, and checks such a table
 * against the descriptors it yields. Registration tests the rows and the remaining room before the
 * first Add, so a refusal leaves the start-up table unchanged.
 */
#include "PlatformLib/SectionTable.h"

namespace PlatformLib {

bool RegisterSectionTable(const SectionTableEntry* rows, int count) {
    if (count < 0 || (count > 0 && !rows))
        return false;
    for (int i = 0; i < count; ++i) {
        if (!rows[i].getDesc)
            return false;
    }
    // Under the lock, so that no other registration lands between the rows.
    ScopedLock<PLock> lock(*Section::GetLock());
    STypeInitializer* table = STypeInitializer::Get();
    // Comparing with the room left avoids the overflow that adding a large count could cause.
    if (count > STypeInitializer::kMaxFunctions - table->GetCount())
        return false;
    for (int i = 0; i < count; ++i)
        table->Add(rows[i].getDesc);
    return true;
}

int FindSectionTableMismatch(const SectionTableEntry* rows, int count) {
    for (int i = 0; i < count; ++i) {
        const SectionDesc* desc = rows[i].getDesc ? rows[i].getDesc() : nullptr;
        if (!desc || !rows[i].typeName || Qo::PureString(desc->name) != Qo::PureString(rows[i].typeName))
            return i;
    }
    return -1;
}

} // namespace PlatformLib
