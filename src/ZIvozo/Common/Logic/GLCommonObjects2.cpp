// The second registration list of the common logic objects. Each class is entered at its
// place in the final order; the list's order feeds the save layout.

#include "ZIvozo/Common/Logic/Array.h"
#include "ZIvozo/Common/Logic/Case.h"
#include "ZIvozo/Common/Logic/CollectorDiverter.h"
#include "ZIvozo/Common/Logic/ConstSwitch.h"
#include "ZIvozo/Common/Logic/GLCommonObjects.h"
#include "ZIvozo/Common/Logic/Replicator.h"
#include "ZIvozo/Common/Logic/StateArray.h"
#include "ZIvozo/Common/Logic/StateCase.h"
#include "ZIvozo/Common/Logic/StateDiverter.h"
#include "ZIvozo/Common/Logic/StateSwitch.h"
#include "ZIvozo/Common/Logic/Switch.h"
#include "ZIvozo/Common/Logic/VariableInterface.h"

namespace {

// An entry's index in this array is its place in the list, so inserting, removing or swapping a
// line shifts the entries behind it and with them the save layout. Names that differ in case
// alone, such as StateSwitchINT and StateSwitchInt or SwitchFLOAT and SwitchFloat, are separate
// entries and no duplicates to be merged.
const GLTypeRegistrar commonObjects2[] = {
    GL_TYPE_REGISTRAR(VariableInterfaceInt),
    GL_TYPE_REGISTRAR(VariableInterfaceFloat),
    GL_TYPE_REGISTRAR(VariableInterface),
    GL_TYPE_REGISTRAR(ReplicatorVOID),
    GL_TYPE_REGISTRAR(ReplicatorBOOL),
    GL_TYPE_REGISTRAR(ReplicatorINT),
    GL_TYPE_REGISTRAR(ReplicatorFLOAT),
    GL_TYPE_REGISTRAR(ReplicatorSTRING),
    GL_TYPE_REGISTRAR(StartSignal),
    GL_TYPE_REGISTRAR(ArrayBase),
    GL_TYPE_REGISTRAR(ArrayINT),
    GL_TYPE_REGISTRAR(ArrayFLOAT),
    // Holds up to 256 items: the class's declared size bound clamps a size, not the longest
    // of its listed sizes (64), the same rule as for every class.
    GL_TYPE_REGISTRAR(ArraySTRING),
    GL_TYPE_REGISTRAR(StateArrayBase),
    GL_TYPE_REGISTRAR(StateArrayINT),
    GL_TYPE_REGISTRAR(StateArrayFLOAT),
    GL_TYPE_REGISTRAR(StateArraySTRING),
    GL_TYPE_REGISTRAR(Collector),
    GL_TYPE_REGISTRAR(DiverterX),
    GL_TYPE_REGISTRAR(CaseBase),
    GL_TYPE_REGISTRAR(CaseVOID),
    GL_TYPE_REGISTRAR(CaseINT),
    GL_TYPE_REGISTRAR(CaseFLOAT),
    GL_TYPE_REGISTRAR(CaseSTRING),
    GL_TYPE_REGISTRAR(StateCaseBase),
    GL_TYPE_REGISTRAR(StateCaseVOID),
    GL_TYPE_REGISTRAR(StateCaseINT),
    GL_TYPE_REGISTRAR(StateCaseFLOAT),
    GL_TYPE_REGISTRAR(StateCaseSTRING),
    GL_TYPE_REGISTRAR(ConstSwitchINT),
    GL_TYPE_REGISTRAR(ConstSwitchFLOAT),
    GL_TYPE_REGISTRAR(ConstDiverterVOID),
    GL_TYPE_REGISTRAR(ConstDiverterINT),
    GL_TYPE_REGISTRAR(StateDiverterBase),
    GL_TYPE_REGISTRAR(StateDiverterVOID),
    GL_TYPE_REGISTRAR(StateDiverterINT),
    GL_TYPE_REGISTRAR(StateDiverterFLOAT),
    GL_TYPE_REGISTRAR(StateDiverterSTRING),
    GL_TYPE_REGISTRAR(StateDiverterInt),
    GL_TYPE_REGISTRAR(StateSwitchBase),
    GL_TYPE_REGISTRAR(StateSwitchVOID),
    GL_TYPE_REGISTRAR(StateSwitchINT),
    GL_TYPE_REGISTRAR(StateSwitchFLOAT),
    GL_TYPE_REGISTRAR(StateSwitchSTRING),
    GL_TYPE_REGISTRAR(StateSwitchInt),
    GL_TYPE_REGISTRAR(SwitchBase),
    GL_TYPE_REGISTRAR(SwitchVOID),
    GL_TYPE_REGISTRAR(SwitchINT),
    GL_TYPE_REGISTRAR(SwitchFLOAT),
    GL_TYPE_REGISTRAR(SwitchSTRING),
    GL_TYPE_REGISTRAR(SwitchInt),
    GL_TYPE_REGISTRAR(SwitchFloat),
    GL_TYPE_REGISTRAR(SwitchString),
};
// Names the array itself, so it has to stay below the definition.
GL_REGISTER_TYPES(commonObjects2);

} // namespace

// The way to the list from outside: the array sits in an unnamed namespace and cannot be named
// from another source file. The pointer leads to static storage, so it stays valid as long as the
// program runs and the caller must not free it. Whatever count held before is overwritten.
const GLTypeRegistrar* GLCommonObjects2Registrars(int& count) {
    // Works because the full array type is visible here; on a pointer, sizeof would measure the
    // pointer. The count follows the entries by itself when the list changes.
    count = int(sizeof(commonObjects2) / sizeof(commonObjects2[0]));
    return commonObjects2;
}
