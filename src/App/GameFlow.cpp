#include "App/GameFlow.h"

#include "App/DisplayManager.h"
#include "App/ShellSeams.h"

#include "Qo/FileSystem.h"
#include "Qo/Graphics.h"
#include "Qo/GraphicsContext.h"
#include "Qo/Log.h"
#include "Qo/Time.h"

GameFlow gameFlow;

namespace {

// 2^24 uptime units per second: 0x20000 is 1/128 s.
constexpr int32_t flowUploadBudget = 0x20000;

Qo::Log log_flow(Qo::log, "flow", Qo::LogLevel_NOTICE);

} // namespace

GameFlow::GameFlow() {
    uploadBudget = Qo::SmallTime(flowUploadBudget);
}

void GameFlow::shutdown() {
    // The engine's flow manager leaves its objects to its owner.
    if (isChanging()) {
        stopChange();
        while (isChanging() && Qo::FlowManager::process() <= Result_Busy) {
            // A step held back for the frame's end (fixed-time runs) starts here.
            awaitLoaderStep();
            Qo::sleep(Qo::BigTime(Qo::bigTimeUnitsPerSecond / 1000));
        }
    }
    if (current) {
        current->removeFrom();
        // Its GPU resources leave the context before it goes, as at a change.
        currentUploads.removeFrom(-1);
        current->destroy();
        delete current;
        current = nullptr;
    }
}

Qo::GraphicsContext* GameFlow::displayContext() const {
    return displayManager.graphicsContext;
}

void GameFlow::reinitialize() {
    removeAllGraphicsContexts();
    if (Qo::GraphicsContext* context = displayContext())
        addGraphicsContext(*context);
}

void GameFlow::initialize() {
    reinitialize();
    quitFlag = 0;
}

int GameFlow::changeTo(GameFlowObject* object) {
    return change(*object);
}

void GameFlow::quit() {
    quitFlag = 1;
    stopChange();
}

int GameFlow::process(float dt) {
    const int result = Qo::FlowManager::process();
    if (result == 2) {
        Qo::fileSystem->closeCached();
        if (Qo::GraphicsContext* context = displayContext())
            context->glslManager.cleanup();
    } else if (result == 3) {
        changeFailed = true;
        // Nothing is defined to recover: the old object stays current and goes on.
        log_flow.logArray_(Qo::LogLevel_ERROR,
                           "the next flow object could not be loaded; the current one stays", 0, nullptr);
    }
    if (GameFlowObject* object = currentObject())
        object->process(dt);
    return result;
}

void GameFlow::prerender() {
    if (GameFlowObject* object = currentObject())
        object->prerender();
}

void GameFlow::render() {
    if (GameFlowObject* object = currentObject()) {
        object->render();
        return;
    }
    if (!displayManager.graphicsContext)
        return;
    displayManager.setMainFrameBuffer();
    displayManager.graphics->clear(7);
    displayManager.graphicsContext->syncCachedStates();
}

void GameFlow::onPauseRequest(bool endSession) {
    GameFlowObject* object = currentObject();
    if (!object)
        return;
    object->onPauseRequest();
    if (endSession)
        Seams::current.telemetry->sessionEnd();
}

void GameFlow::onResolutionChanged() {
    if (GameFlowObject* object = currentObject())
        object->onResolutionChanged();
}
