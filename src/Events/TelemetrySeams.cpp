/*
 * Forwards the shell's telemetry calls to schema states and game events. Known states are reached
 * through their accessors, while the float, bool and int setters look a state up by name and check
 * its type first. The two seam objects are made on the first call of their accessors.
 */
#include "Events/TelemetrySeams.h"

#include "Events/GameEvents.h"
#include "Events/StoreEvents.h"
#include "Events/TelemetrySchema.h"
#include "PlatformLib/GameServerTelemetry.h"

using namespace PlatformLib;

namespace {

// The registered state of that name when it has the value type T.
template <class T> GameServerState<T>* stateOfType(const Qo::PureString& name) {
    // Without a telemetry object there is no state to find, and the setters below then do nothing.
    GameServerTelemetry* telemetry = GameServerTelemetry::Peek();
    GameServerStateBase* state = telemetry ? telemetry->GetState(name) : nullptr;
    // This check is what makes the cast below valid. A collection is refused whatever its value
    // type.
    if (!state || state->IsCollection() || state->GetType() != GameServerValueTraits<T>::Type)
        return nullptr;
    return static_cast<GameServerState<T>*>(state);
}

} // namespace

void GameTelemetrySeam::initTelemetry() {
    InitTelemetry();
}

void GameTelemetrySeam::setLanguageState(const Qo::PureString& code) {
    GameServerTelemetryStates::StateLanguage().Set(Qo::String(code));
}

void GameTelemetrySeam::setSystemIds(const Qo::PureString& id) {
    // The same identifier goes to the same index of both collections, so the two have to be
    // changed together.
    const int advertisingIndex = 10;
    GameServerTelemetryStates::StateSYSID().GetState(advertisingIndex)->Set(Qo::String(id));
    GameServerTelemetryStates::StateSYSID2().GetState(advertisingIndex)->Set(Qo::String(id));
}

void GameTelemetrySeam::setFloatState(const Qo::PureString& name, float value) {
    if (GameServerFloatState* state = stateOfType<float>(name))
        state->Set(value);
}

void GameTelemetrySeam::setBoolState(const Qo::PureString& name, bool value) {
    if (GameServerBoolState* state = stateOfType<bool>(name))
        state->Set(value);
}

void GameTelemetrySeam::setIntState(const Qo::PureString& name, int value) {
    // Integer states hold 64 bits, so the lookup asks for int64_t and the value is widened. Asking
    // for int would not match that type.
    if (GameServerIntState* state = stateOfType<int64_t>(name))
        state->Set(int64_t(value));
}

void GameTelemetrySeam::watchTrailer(int contextId) {
    cVudavivWatchTrailerEvent(contextId).Trigger();
}

void GameTelemetrySeam::viewTableFeatures(int contextId) {
    cVudavivViewTableFeaturesEvent(contextId).Trigger();
}

void GameTelemetrySeam::tablesChanged() {
    cTablesChangedEvent().Trigger();
}

void GameTelemetrySeam::startupFinished() {
    cStartupFinishedEvent().Trigger();
}

void GameProfileTelemetrySeam::profileChanged() {
    cProfileChangedLiteEvent().Trigger();
}

GameTelemetrySeam& gameTelemetrySeam() {
    static GameTelemetrySeam instance;
    return instance;
}

GameProfileTelemetrySeam& gameProfileTelemetrySeam() {
    static GameProfileTelemetrySeam instance;
    return instance;
}
