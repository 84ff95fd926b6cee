#pragma once

// Test-only sensors and listeners: a sensor over a scripted body whose masks the test sets
// frame by frame, and a listener that records its callbacks and can act inside them.

#include <functional>
#include <string>
#include <vector>

#include "Physics/Sensor.h"
#include "ZIvozo/MOK/Ramp.h"
#include "ZIvozo/MOK/Sensor.h"
#include "glcore/support/LogicHarness.h"
#include "glcore/support/SnippetLoader.h"

namespace sensortest {

// Masks as the physics leaves them after a frame.
class ScriptedBody : public Physics::SensorBase {
public:
    uint32_t previous = 0;
    uint32_t current = 0;
    // One physics frame whose sub-steps found these balls.
    void Frame(uint32_t mask) {
        previous = current;
        current = mask;
    }
    uint32_t entered() const override { return current & ~previous; }
    uint32_t leaved() const override { return previous & ~current; }
    uint32_t inside() const override { return current; }
};

class HarnessScriptedSensor : public GLSensor {
    GL_DECLARE_TARGET(HarnessScriptedSensor)
public:
    HarnessScriptedSensor() { body = &scripted; }
    ScriptedBody scripted;
};

// Records "id:E:mask" and "id:L:mask" into one log when recording; counts always.
class HarnessSensorListener : public GLSensorInterfaceBase {
    GL_DECLARE_TARGET(HarnessSensorListener)
public:
    void EnteredCB(GLSensor* sensor, uint32_t mask) override;
    void LeftCB(GLSensor* sensor, uint32_t mask) override;
    static std::vector<std::string>& Log();
    static bool& Recording();
    std::function<void(HarnessSensorListener&)> reaction;
    int entries = 0;
    int exits = 0;
};

// The classes a sensor snippet may use.
const std::vector<std::string>& SensorClasses();

// A probe keyed "<source>_<signal>" connected to the signal, on the slot of its type.
void Tap(gltest::Snippet& snippet, const std::string& source, const std::string& signal,
         const std::string& type);

// Every probe line since the log was cleared.
std::vector<std::string> Lines();
void ClearLogs();

} // namespace sensortest
