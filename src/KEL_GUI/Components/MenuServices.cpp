/*
 * Supplies the platform-backed defaults and a process-wide pointer to the current services;
 * callers go through GetMenuServices, which falls back to a static offline object until
 * SetMenuServices installs another.
 */
#include "KEL_GUI/Components/MenuServices.h"

#include "PlatformLib/ShellServices.h"
#include "PlatformLib/System.h"

namespace {
cMenuServices offline;
cMenuServices* installed = nullptr;
} // namespace

uint64_t cMenuServices::GetDeviceID() {
    PlatformLib::System* system = PlatformLib::System::Get();
    // 0 also stands for an unavailable platform system, so a caller can't tell that case from a
    // real id of 0.
    return system != nullptr ? system->GetDeviceID() : 0;
}

Qo::String cMenuServices::GetVersionCode() {
    return getGameVersionCode();
}

cMenuServices& GetMenuServices() {
    return installed ? *installed : offline;
}

void SetMenuServices(cMenuServices* services) {
    // Only the pointer is stored: the caller keeps ownership and must install null before
    // destroying the object.
    installed = services;
}
