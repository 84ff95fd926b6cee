/*
 * Lets the table logic take over the on-screen display and remembers the size and place it asked
 * for. Turning the override on switches the table's display mode, writes the defaults and then
 * lays the remembered values over them through Push; turning it off sets mode 0 but keeps the
 * memory. Changes made while it is off are only remembered. PostLoad brings the table in line with
 * the restored properties, and Reset puts the properties back to their defaults.
 */
#include "ZIvozo/MOK/TableServices/DotMatrixHandler.h"

#include "Table/PlayTable.h"
#include "Table/TableLog.h"
#include "ZIvozo/Common/Core/GLPropertyValueProvider.h"
#include "ZIvozo/MOK/DotMatrix/DotMatrix.h"
#include "ZIvozo/MOK/GLTable.h"

#include <stdint.h>

GL_IMPLEMENT_TARGET(DotMatrixHandler)

namespace {

// The table's display mode while the override is on; PostLoad also uses it to recognise a mode
// this object may change.
constexpr int overrideMode = 3;

} // namespace

void DotMatrixHandler::SetupTargetDesc(GLTargetDesc& desc, bool* registered) {
    desc.SetupFrom(*GLTarget::GetDescStatic(), registered, "DotMatrixHandler", &DotMatrixHandler::Create,
                   false);
    static GLBoolPVP on(false);
    static GLInt64PVP size(defaultSize);
    static GLInt64PVP position(defaultPosition);
    desc.AddProperty<&DotMatrixHandler::SetOn, &DotMatrixHandler::GetOn>("On", &on, 2);
    desc.AddProperty<&DotMatrixHandler::Setlast_size, &DotMatrixHandler::Getlast_size>("last_size", &size, 2);
    desc.AddProperty<&DotMatrixHandler::Setlast_pos, &DotMatrixHandler::Getlast_pos>("last_pos", &position,
                                                                                     2);
    desc.AddSlot<&DotMatrixHandler::OnOn>("On");
    desc.AddSlot<&DotMatrixHandler::OnOff>("Off");
    AddDMDPlacementSlots<DotMatrixHandler>(desc);
    desc.AddSlot<&DotMatrixHandler::OnsetDotmatrixColorPreset>("setDotmatrixColorPreset");
    GLTarget::RegisterTarget(&desc);
}

// Null when the engine is not a GLTable or has no play table yet, so callers test the result each
// time.
Table* DotMatrixHandler::GetTable() {
    GLTable* host = dynamic_cast<GLTable*>(engine);
    return host ? host->GetPlayTable() : nullptr;
}

void DotMatrixHandler::Push(Table& table) {
    // The narrowing is kept: the logic reads the narrowed value back.
    const int32_t size = int32_t(uint32_t(uint64_t(last_size)));
    // Only the low 32 bits count: 4294967299 becomes 3 and is then accepted as a size.
    last_size = size;
    // Sizes 0 to 3 are taken. A refused size stays in last_size and only the table's own value is
    // left alone.
    if (size >= 0 && size <= 3)
        table.operatorMenuDmdSize = size;
    else if (log_table.isEnabled(Qo::LogLevel_WARNING))
        log_table.log_(Qo::LogLevel_WARNING, "Table logic: %n: display size %n refused", id.GetPureString(),
                       Qo::fs32(size));
    const int32_t position = int32_t(uint32_t(uint64_t(last_pos)));
    last_pos = position;
    // Positions run from -1, the default, to 4.
    if (position >= -1 && position <= 4)
        table.operatorMenuDmdPosition = position;
    else if (log_table.isEnabled(Qo::LogLevel_WARNING))
        log_table.log_(Qo::LogLevel_WARNING, "Table logic: %n: display position %n refused",
                       id.GetPureString(), Qo::fs32(position));
}

void DotMatrixHandler::OnOn() {
    // Set before the table is looked up, so the state is kept without a table and PostLoad can
    // apply it.
    On = true;
    Table* table = GetTable();
    if (!table)
        return;
    table->setOperatorMenuMode(overrideMode, false);
    // The defaults go in before Push, which leaves the table alone when it refuses a value. With a
    // remembered size of 7 the display therefore gets size 3, not whatever the table had before.
    table->operatorMenuDmdSize = int32_t(defaultSize);
    table->operatorMenuDmdPosition = int32_t(defaultPosition);
    Push(*table);
}

void DotMatrixHandler::OnOff() {
    On = false;
    if (Table* table = GetTable())
        table->setOperatorMenuMode(0, false);
}

// With the override off only last_size changes; the next OnOn brings it to the table.
void DotMatrixHandler::SetSize(long long size) {
    last_size = size;
    Table* table = On ? GetTable() : nullptr;
    if (table)
        table->operatorMenuDmdSize = int32_t(size);
}

void DotMatrixHandler::SetPosition(long long position) {
    last_pos = position;
    Table* table = On ? GetTable() : nullptr;
    if (table)
        table->operatorMenuDmdPosition = int32_t(position);
}

void DotMatrixHandler::OnsetDotmatrixColorPreset(const long long& preset) {
    Table* table = GetTable();
    // The preset is not remembered: one sent while the override is off, or while
    // multiPlayerIndex(-1) gives 0 or more, is dropped.
    if (!table || !On || table->multiPlayerIndex(-1) >= 0)
        return;
    // GetTable has just found a table through this same engine pointer, so the plain cast holds.
    GLTable* host = static_cast<GLTable*>(engine);
    if (DotMatrix* display = host->GetDotMatrix())
        display->SetDMDPalette(int(int32_t(uint32_t(uint64_t(preset)))));
}

bool DotMatrixHandler::PostLoad() {
    Table* table = GetTable();
    if (!table)
        return false;
    // A mode other than 0 or the override's own is left in place, so a table loaded in mode 2
    // stays in mode 2.
    if (table->operatorMenuMode == 0 || table->operatorMenuMode == overrideMode) {
        table->setOperatorMenuMode(On ? overrideMode : 0, false);
        if (On) {
            table->operatorMenuDmdSize = int32_t(defaultSize);
            table->operatorMenuDmdPosition = int32_t(defaultPosition);
        }
    }
    // Stands after the defaults for the same reason as in OnOn.
    if (On)
        Push(*table);
    return false;
}

// Touches only the remembered state; the table's mode, size and position are not written here.
void DotMatrixHandler::Reset() {
    On = false;
    last_size = defaultSize;
    last_pos = defaultPosition;
}
