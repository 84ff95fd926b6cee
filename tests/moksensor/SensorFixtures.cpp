/*
 * Registers the scripted sensor and the recording listener as engine classes, so that table
 * snippets can create them by name, and holds the helpers the sensor tests share. A test taps
 * signals with probes and attaches listeners, steps a frame, then compares the two logs. Both logs
 * are static and shared by all engines, so a test clears them before the part it wants to compare.
 */
#include "moksensor/SensorFixtures.h"

namespace sensortest {

GL_IMPLEMENT_TARGET(HarnessScriptedSensor)

void HarnessScriptedSensor::SetupTargetDesc(GLTargetDesc& desc, bool* registered) {
    desc.SetupFrom(*GLSensor::GetDescStatic(), registered, "HarnessScriptedSensor",
                   &HarnessScriptedSensor::Create, false);
    GLTarget::RegisterTarget(&desc);
}

GL_IMPLEMENT_TARGET(HarnessSensorListener)

void HarnessSensorListener::SetupTargetDesc(GLTargetDesc& desc, bool* registered) {
    desc.SetupFrom(*GLSensorInterfaceBase::GetDescStatic(), registered, "HarnessSensorListener",
                   &HarnessSensorListener::Create, false);
    GLTarget::RegisterTarget(&desc);
}

// One log for all listeners, so the order of callbacks between different listeners can be
// compared.
std::vector<std::string>& HarnessSensorListener::Log() {
    static std::vector<std::string> log;
    return log;
}

// The switch is static as well: a test that turns it off must turn it on again for the tests after
// it.
bool& HarnessSensorListener::Recording() {
    static bool recording = true;
    return recording;
}

// Counting comes first and the reaction last, so a reaction sees this callback already counted and
// logged, and whatever it triggers is logged after it.
void HarnessSensorListener::EnteredCB(GLSensor*, uint32_t mask) {
    ++entries;
    if (Recording())
        Log().push_back(gltest::IdOf(this) + ":E:" + std::to_string(mask));
    if (reaction)
        reaction(*this);
}

void HarnessSensorListener::LeftCB(GLSensor*, uint32_t mask) {
    ++exits;
    if (Recording())
        Log().push_back(gltest::IdOf(this) + ":L:" + std::to_string(mask));
    if (reaction)
        reaction(*this);
}

const std::vector<std::string>& SensorClasses() {
    static const std::vector<std::string> classes = {"HarnessScriptedSensor",
                                                     "HarnessSensorListener",
                                                     "SensorInterface",
                                                     "Ramp",
                                                     "ResourceOwner",
                                                     "HarnessProbe",
                                                     "Bits2Balls",
                                                     "BallSelector",
                                                     "Sensor"};
    return classes;
}

void Tap(gltest::Snippet& snippet, const std::string& source, const std::string& signal,
         const std::string& type) {
    // The key is also the start of each logged line, for example "s_entered.void=0".
    const std::string key = source + "_" + signal;
    snippet.Object(key, "HarnessProbe").Connect(source, signal, key, type);
}

std::vector<std::string> Lines() {
    return gltest::HarnessProbe::LogLines();
}

// Both logs go together, because one frame may write to each.
void ClearLogs() {
    gltest::HarnessProbe::Log().clear();
    HarnessSensorListener::Log().clear();
}

namespace {
const GLTypeRegistrar sensorTestClasses[] = {
    GL_TYPE_REGISTRAR(HarnessScriptedSensor),
    GL_TYPE_REGISTRAR(HarnessSensorListener),
};
} // namespace

GL_REGISTER_TYPES(sensorTestClasses);

} // namespace sensortest
