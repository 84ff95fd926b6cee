/*
 * Routes the screen layer's requests to the running game: flow changes go to the game flow, the
 * booster question to the table's flow object, and pause-menu and viewport calls to the GUI
 * frame's pause-menu object. While there is no table or pause menu, those calls answer false or do
 * nothing.
 */
#include "KEL_GUI/Screens/ScreenServices.h"

#include "App/GameFlow.h"
#include "KEL_GUI/KELGuiFrame.h"
#include "KEL_GUI/MainMenu/GUIMainMenu.h"
#include "KEL_GUI/PauseMenuObject.h"
#include "ZIvozo/MOK/GameFlowObject_Table.h"

namespace {

cScreenServices defaultServices;
cScreenServices* installed = nullptr;

} // namespace

bool cScreenServices::HasActiveBooster() {
    GameFlowObject_Table* flow = GameFlowObject_Table::m_Instance;
    return flow != nullptr && flow->hasActiveBooster();
}

cScreenServices& GetScreenServices() {
    return installed != nullptr ? *installed : defaultServices;
}

// Only the pointer is kept, so the object must stay alive until another one, or null, is
// installed.
void SetScreenServices(cScreenServices* services) {
    installed = services;
}

void cScreenServices::ChangeFlowTo(GameFlowObject* object) {
    gameFlow.changeTo(object);
}

// Each call builds a new object, so call it once per flow change.
GameFlowObject* cScreenServices::CreateMainMenuFlowObject() {
    return new cGUIMainMenuGameFlowObject(nullptr, nullptr, false);
}

void cScreenServices::ClosePauseMenu() {
    if (cGUIPauseMenuObject* menu = kelGuiFrame.GetPauseMenu())
        menu->OnDeactivatePauseMenu();
}

void cScreenServices::ShowTableUnderMenu(bool show) {
    if (cGUIPauseMenuObject* menu = kelGuiFrame.GetPauseMenu())
        menu->SetTableGuideShown(show);
}

void cScreenServices::SetTableViewport(int x, int y, int width, int height) {
    if (cGUIPauseMenuObject* menu = kelGuiFrame.GetPauseMenu())
        menu->SetTableViewport(x, y, width, height);
}

void cScreenServices::ResetTableViewport() {
    if (cGUIPauseMenuObject* menu = kelGuiFrame.GetPauseMenu())
        menu->ResetTableViewport();
}
