// The start-up registration of the display's table-logic classes. The clean-up routines of
// the pools go to the global memory holder in their fixed order, each just before its
// class; the classes' place in the type initializer's order is the "DotMatrix" list of
// GLRegistrationOrder.

#include "ZIvozo/MOK/DotMatrix/DMRegistration.h"
#include "ZIvozo/Common/Core/GLobalMemoryHolder.h"
#include "ZIvozo/MOK/DotMatrix/DMAnimation.h"
#include "ZIvozo/MOK/DotMatrix/DMEmitters.h"
#include "ZIvozo/MOK/DotMatrix/DMING.h"
#include "ZIvozo/MOK/DotMatrix/DMINGAnimation.h"
#include "ZIvozo/MOK/DotMatrix/DMINGRouting.h"
#include "ZIvozo/MOK/DotMatrix/DMINGText.h"
#include "ZIvozo/MOK/DotMatrix/DMInterface.h"
#include "ZIvozo/MOK/DotMatrix/DMMessage.h"
#include "ZIvozo/MOK/DotMatrix/DMRouting.h"
#include "ZIvozo/MOK/DotMatrix/DMScrolled.h"
#include "ZIvozo/MOK/DotMatrix/DMText.h"
#include "ZIvozo/MOK/DotMatrix/DMTimers.h"
#include "ZIvozo/MOK/DotMatrix/DotMatrix.h"
#include "ZIvozo/MOK/DotMatrix/InitialsConsole.h"

namespace {

// A row here only names a class for GL_REGISTER_TYPES, so a class added to the display needs a row
// in this table as well as its place in the "DotMatrix" list.
const GLTypeRegistrar dotMatrixClasses[] = {
    GL_TYPE_REGISTRAR(Cast_DMI_AND_Data_Ref_VOID),
    GL_TYPE_REGISTRAR(DMInterfaceBase),
    GL_TYPE_REGISTRAR(DotmatrixMessageClip),
    GL_TYPE_REGISTRAR(GLFont),
    GL_TYPE_REGISTRAR(MessageBase),
    GL_TYPE_REGISTRAR(DotmatrixAnimation),
    GL_TYPE_REGISTRAR(ScrolledMessage),
    GL_TYPE_REGISTRAR(Message),
    GL_TYPE_REGISTRAR(Event),
    GL_TYPE_REGISTRAR(TimerBase),
    GL_TYPE_REGISTRAR(VideoTimer),
    GL_TYPE_REGISTRAR(SimpleTimer),
    GL_TYPE_REGISTRAR(EndlessTimer),
    GL_TYPE_REGISTRAR(MsgBase),
    GL_TYPE_REGISTRAR(Msg),
    GL_TYPE_REGISTRAR(ScrolledMsg),
    GL_TYPE_REGISTRAR(DMInterface),
    GL_TYPE_REGISTRAR(ReplicatorDMI_AND_Data_Ref),
    GL_TYPE_REGISTRAR(CaseDMI_AND_Data_Ref),
    GL_TYPE_REGISTRAR(StateDiverterDMI_AND_Data_Ref),
    GL_TYPE_REGISTRAR(GameModeSwitchDMI_AND_Data_Ref),
    GL_TYPE_REGISTRAR(CircularRandomSwitchDMI_AND_DataRef),
    GL_TYPE_REGISTRAR(ReportBoxDMI_AND_Data_Ref),
    GL_TYPE_REGISTRAR(ReporterDMI_AND_Data_Ref),
    GL_TYPE_REGISTRAR(StateSwitchDMI_AND_Data_Ref),
    GL_TYPE_REGISTRAR(StateCaseDMI_AND_Data_Ref),
    GL_TYPE_REGISTRAR(DotMatrixClearer),
    GL_TYPE_REGISTRAR(DotMatrix),
    GL_TYPE_REGISTRAR(ScoreingForwarder),
    GL_TYPE_REGISTRAR(EventEmiter),
    GL_TYPE_REGISTRAR(EventEmiterInterface),
    GL_TYPE_REGISTRAR(EventEmiterNG),
    GL_TYPE_REGISTRAR(DMING_Interface),
    GL_TYPE_REGISTRAR(DMING),
    GL_TYPE_REGISTRAR(ReplicatorDMING_Interface),
    GL_TYPE_REGISTRAR(CaseDMING),
    GL_TYPE_REGISTRAR(StateCaseDMING),
    GL_TYPE_REGISTRAR(StateDiverterDMING),
    GL_TYPE_REGISTRAR(GameModeSwitchDMING),
    GL_TYPE_REGISTRAR(InitialsConsole),
    GL_TYPE_REGISTRAR(DMING_Text),
    GL_TYPE_REGISTRAR(DMING_Animation),
    GL_TYPE_REGISTRAR(DotmatrixAnimationManualController),
};

// Position matters: RegisterCleanups walks the table from front to back and GetCleanups hands out
// the same array. A further pool needs a row here, or its clean-up routine is not registered by
// this loop.
const DMRegistration::CleanupFunction cleanups[] = {
    &GLDotMatrixTextPool::CleanupGlobalMemory,
    &VideoTimer::CleanupGlobalMemory,
    &SimpleTimer::CleanupGlobalMemory,
    &EndlessTimer::CleanupGlobalMemory,
    &Msg::CleanupGlobalMemory,
    &ScrolledMsg::CleanupGlobalMemory,
};

// Returns a value only so that it can initialise a namespace constant, which makes the loop run
// during start-up without anybody calling it.
bool RegisterCleanups() {
    for (DMRegistration::CleanupFunction cleanup : cleanups)
        GLGlobalMemoryHolderManager::Get()->Register(cleanup);
    return true;
}

// Stands after the table because the objects of one source file are initialised in the order of
// their definition. A second call of RegisterCleanups would hand every routine to the holder
// again.
const bool cleanupsRegistered = RegisterCleanups();

} // namespace

GL_REGISTER_TYPES(dotMatrixClasses);

// The caller gets the table itself, not a copy, and must not free it.
const DMRegistration::CleanupFunction* DMRegistration::GetCleanups(int& count) {
    // Counted from the array, so it follows the table: six rows give 6. It is set even when the
    // result is null, so a caller has to test the pointer before it uses the count.
    count = int(sizeof(cleanups) / sizeof(cleanups[0]));
    // Until the constant above has been initialised it reads as false, so a call from an earlier
    // static initialiser gets null.
    return cleanupsRegistered ? cleanups : nullptr;
}
