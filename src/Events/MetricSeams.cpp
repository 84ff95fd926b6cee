/*
 * Forwards telemetry calls to the frame statistics, the session events, the metric system and the
 * analytics event; nothing is kept here between calls. sessionBegin and metricSystemSessionStart
 * each raise a session-begin event of their own.
 */
#include "Events/AnalyticsLog.h"
#include "Events/MetricStat.h"
#include "Events/MetricSystem.h"
#include "Events/SessionEvents.h"
#include "Events/TelemetrySeams.h"

void GameTelemetrySeam::metricStatUpdate(float dt) {
    cMetricStat::Get()->OnUpdate(dt);
}

void GameTelemetrySeam::sessionBegin() {
    cSessionBeginEvent().Trigger();
}

void GameTelemetrySeam::sessionEnd() {
    cSessionEndEvent().Trigger();
}

void GameTelemetrySeam::metricSystemInit() {
    gMetricSystem.Init();
}

void GameTelemetrySeam::metricSystemSessionStart() {
    gMetricSystem.SessionStart();
}

void GameTelemetrySeam::startAnalyticsSession() {
    StartAnalyticsSession();
}

void GameTelemetrySeam::addMetricEvent(const Qo::PureString& name, const Qo::PureString* names,
                                       const Qo::PureString* values, int count) {
    // Names and values are parallel arrays of count entries. A pair with an empty name is skipped,
    // and an event left without pairs is still sent.
    AppleAnalyticsEvent event(name);
    for (int i = 0; i < count; ++i)
        if (names[i].getLength() > 0)
            event.AddParam(names[i], values[i]);
    event.Send();
}

void GameTelemetrySeam::gameServerConnect(const Qo::PureString& model, const Qo::PureString& osVersion) {
    cGameServerConnectEvent(model, osVersion).Trigger();
}

void GameTelemetrySeam::tutorialSkipped() {
    cTutorialSkippedEvent().Trigger();
}
