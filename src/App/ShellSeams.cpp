/*
 * Holds one default object per seam and the table of pointers through which they are reached.
 * Replacing a seam means overwriting its pointer in current; reset copies the default pointers
 * back and deletes nothing it displaces.
 */
#include "App/ShellSeams.h"

#include "App/Applet.h"
#include "App/FirstScreenStandIn.h"

#include <unistd.h>

namespace Seams {

namespace {

Telemetry inertTelemetry;
TextServices textServices; // the real string tables, text buffers and applet
Controller inertController;
TableRuntime inertTableRuntime;
Gui inertGui;
Sound inertSound;
GuiFrame inertGuiFrame;
GameGlue inertGlue;
Online inertOnline;
Catalogue inertCatalogue;
PlayerData inertPlayerData;
Platform inertPlatform;

const All inert = {&inertTelemetry, &textServices,   &inertController, &inertTableRuntime,
                   &inertGui,       &inertSound,     &inertGuiFrame,   &inertGlue,
                   &inertOnline,    &inertCatalogue, &inertPlayerData, &inertPlatform};

} // namespace

All current = inert;

void reset() {
    current = inert;
}

int Platform::totalMemory() {
    const long pages = sysconf(_SC_PHYS_PAGES), pageSize = sysconf(_SC_PAGE_SIZE);
    // Widened before multiplying, so a 32-bit long cannot overflow: 2097152 pages of 4096 bytes
    // give 8192. sysconf returns -1 on failure, which yields 0.
    return pages > 0 && pageSize > 0 ? int((long long)pages * pageSize / (1024 * 1024)) : 0;
}

GameFlowObject* GuiFrame::createFirstScreen() {
    return new FirstScreenStandIn;
}

} // namespace Seams
