#include "App/ShellSeams.h"

#include "App/FirstScreenStandIn.h"

namespace Seams {

namespace {

Telemetry inertTelemetry;
Text inertText;
Controller inertController;
TableRuntime inertTableRuntime;
Gui inertGui;
Sound inertSound;
GuiFrame inertGuiFrame;
GameGlue inertGlue;
Online inertOnline;
Catalogue inertCatalogue;
PlayerData inertPlayerData;

const All inert = {&inertTelemetry, &inertText,      &inertController, &inertTableRuntime,
                   &inertGui,       &inertSound,     &inertGuiFrame,   &inertGlue,
                   &inertOnline,    &inertCatalogue, &inertPlayerData};

} // namespace

All current = inert;

void reset() {
    current = inert;
}

GameFlowObject* GuiFrame::createFirstScreen() {
    return new FirstScreenStandIn;
}

} // namespace Seams
