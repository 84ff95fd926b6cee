#include "App/ShellSeams.h"

#include "App/FirstScreenStandIn.h"
#include "App/UserProfile.h"
#include "GUI/RTISystem/ClassRTI.h"

namespace Seams {

namespace {

Telemetry inertTelemetry;
Text inertText;
Controller inertController;
TableRuntime inertTableRuntime;
// The GUI library's start-up is real: the script VM opens first, so that initialising the
// class registry can give every concrete record its script class.
class LibraryGui : public Gui {
public:
    void initScriptVM() override { gSQVM.Init(); }
    void initializeClassRegistry() override { cClassRTIRegistry::GetInstance()->Initialize(); }
};
LibraryGui libraryGui;
Sound inertSound;
GuiFrame inertGuiFrame;
GameGlue inertGlue;
Online inertOnline;
Catalogue inertCatalogue;
PlayerData inertPlayerData;

const All inert = {&inertTelemetry, &inertText,      &inertController, &inertTableRuntime,
                   &libraryGui,     &inertSound,     &inertGuiFrame,   &inertGlue,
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
