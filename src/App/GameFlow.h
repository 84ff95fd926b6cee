#pragma once

// The application's state machine of screens: exactly one flow object is current; a change
// loads the next one on a loader thread while the current one keeps running, then swaps.

#include <cstdint>

#include "Qo/FlowManager.h"

namespace Qo {
class GraphicsContext;
}

// The base of every flow object: the flow manager's operations, then the per-frame ones.
class GameFlowObject : public Qo::FlowObject {
public:
    virtual void process(float dt) = 0;
    virtual void prerender() {}
    virtual void render() = 0;
    virtual void onPauseRequest() {}
    virtual void onResume() {}
    virtual void onResolutionChanged() {}
};

class GameFlow : public Qo::FlowManager {
public:
    uint8_t quitFlag = 0;      // set by quit: no GUI flow object requests a further change
    bool changeFailed = false; // set when a next flow object could not be loaded

    // 1/128 s of uploads per frame while a change is finished.
    GameFlow();
    ~GameFlow() { shutdown(); }

    // Forgets every context, adds the display manager's and clears the quit flag.
    void initialize();
    // The same without touching the quit flag (after a resize).
    void reinitialize();
    // Hands the object over (owned from now on); the result of starting the loader thread.
    int changeTo(GameFlowObject* object);
    // Sets the quit flag and stops a running change.
    void quit();

    // Runs the flow manager's step, cleans up after a completed change, then the current
    // object's process. Returns the flow manager's result.
    int process(float dt);
    void prerender();
    // The current object's render; without one the main frame buffer is cleared.
    void render();
    // The current object pauses; endSession also ends the telemetry session.
    void onPauseRequest(bool endSession);
    void onResolutionChanged();

    // Stops a running change, waits for its end and destroys the current object: the
    // program's exit, while the display still lives.
    void shutdown();

    GameFlowObject* currentObject() const { return static_cast<GameFlowObject*>(current); }

private:
    Qo::GraphicsContext* displayContext() const;
};

extern GameFlow gameFlow;
