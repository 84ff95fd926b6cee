// The table runtime's telemetry seam calls: each raises its table event.

#include "Events/TelemetrySeams.h"

#include "KEL_GUI/Events/TableEvents.h"
#include "ZIvozo/Common/Core/GLInterface.h"
#include "ZIvozo/MOK/BuyExtraBallInterface.h"

// The game type has no part in the event: one without arguments is raised, through the class
// itself rather than through an instance.
void GameTelemetrySeam::tableSessionStart(int) {
    cVudavivStartSessionEvent::Trigger();
}

void GameTelemetrySeam::gameStarted() {
    cVudavivGameStartedEvent().Trigger();
}

void GameTelemetrySeam::singleGameEnd(long long score, long long playTime, long long scoreSpeed,
                                      long long bestOneMinute, bool flag, int legalState) {
    // Both the interface and its extra-ball component may be absent. Either case leaves the
    // pointer null, which counts below as nothing bought.
    BuyExtraBallInterface* store =
        GLInterface::Get() ? GLInterface::Get()->GetComponentInterface<BuyExtraBallInterface>() : nullptr;
    // A true flag settles the answer without asking the store. With the flag false and an extra
    // ball purchased, the event still carries true.
    const bool buyIn = flag || (store != nullptr && store->IsExtraBallPurchased());
    cVudavivSingleGameEndEvent(score, playTime, scoreSpeed, bestOneMinute, buyIn, legalState).Trigger();
}

void GameTelemetrySeam::contentProgress() {
    cVudavivContentProgressEvent().Trigger();
}

void GameTelemetrySeam::localHotseatGameEnd() {
    cVudavivLocalHSGameEndEvent().Trigger();
}

void GameTelemetrySeam::beatOwnHighscore() {
    cBeatOwnHighscoreEvent().Trigger();
}

namespace {
// Any text of length zero is passed on as a default-constructed string, so the event sees one form
// for an absent parameter.
Qo::PureString presentOrAbsent(const Qo::PureString& text) {
    return text.getLength() > 0 ? text : Qo::PureString();
}
} // namespace

void GameTelemetrySeam::gameplayEvent(const Qo::PureString& name, const Qo::PureString& p1,
                                      const Qo::PureString& p2, const Qo::PureString& p3,
                                      const Qo::PureString& p4) {
    // The name goes through unchanged; the four parameters alone are normalised.
    cMOKGameplayEvent(name, presentOrAbsent(p1), presentOrAbsent(p2), presentOrAbsent(p3),
                      presentOrAbsent(p4))
        .Trigger();
}
