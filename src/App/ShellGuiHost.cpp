/*
 * Answers the GUI's queries about display, graphics and repositories from the global
 * displayManager and gameFlow at each call; the host keeps no copy, so a changed display size
 * shows at the next query.
 */
#include "App/ShellGuiHost.h"

#include "App/DisplayManager.h"
#include "App/GameFlow.h"
#include "App/ShellSeams.h"

int32_t ShellGuiHost::GetDisplayWidth() const {
    return displayManager.width;
}

int32_t ShellGuiHost::GetDisplayHeight() const {
    return displayManager.height;
}

Qo::GraphicsContext* ShellGuiHost::GetGraphicsContext() const {
    return displayManager.graphicsContext;
}

Qo::Graphics* ShellGuiHost::GetGraphics() const {
    return displayManager.graphics;
}

Qo::LoadRepository& ShellGuiHost::GetLoadRepository() const {
    return gameFlow.loadRepository;
}

Qo::UploadRepository& ShellGuiHost::GetUploadRepository() const {
    return gameFlow.incomingUploads;
}

GUI::cGUIParamHolder* Seams::GuiFrame::createGuiHost() {
    return new ShellGuiHost;
}
