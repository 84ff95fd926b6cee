#include "App/ShellSeams.h"

#include "App/FirstScreenStandIn.h"
#include "App/UserProfile.h"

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

bool PlayerData::profileInitialised() {
    return userProfile.loadStarted;
}

void PlayerData::profileInit() {
    userProfile.init();
}

void PlayerData::profileProcess(float dt) {
    for (UserProfileReader& reader : userProfileReaders)
        reader.process();
    userProfile.process(dt);
}

void PlayerData::profileWriteNow() {
    userProfile.writeNow();
}

GameFlowObject* GuiFrame::createFirstScreen() {
    return new FirstScreenStandIn;
}

} // namespace Seams
