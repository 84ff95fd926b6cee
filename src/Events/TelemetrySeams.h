#pragma once

// The game's answers to the shell's telemetry seams: the schema's start-up registration, the
// account states the shell sets, and the common game events it raises.

#include "App/GameServerOnline.h"
#include "App/UserProfileSeams.h"

class GameTelemetrySeam : public GameServerTelemetrySeam {
public:
    void initTelemetry() override;
    void setLanguageState(const Qo::PureString& code) override;
    // The advertising identifier at index 10 of "SYSID" and "SYSID2".
    void setSystemIds(const Qo::PureString& id) override;
    // A state of the schema by name, when it has that type; anything else is ignored.
    void setFloatState(const Qo::PureString& name, float value) override;
    void setBoolState(const Qo::PureString& name, bool value) override;
    void setIntState(const Qo::PureString& name, int value) override;
    void tablesChanged() override;
    // The store's view events of a table.
    void watchTrailer(int contextId) override;
    void viewTableFeatures(int contextId) override;
    void startupFinished() override;

    // ---- metrics and analytics (MetricSeams.cpp) ----
    // The frame statistics' step.
    void metricStatUpdate(float dt) override;
    void sessionBegin() override;
    void sessionEnd() override;
    void metricSystemInit() override;
    void metricSystemSessionStart() override;
    void startAnalyticsSession() override;
    // Pairs with an empty name are skipped.
    void addMetricEvent(const Qo::PureString& name, const Qo::PureString* names, const Qo::PureString* values,
                        int count) override;
    void gameServerConnect(const Qo::PureString& model, const Qo::PureString& osVersion) override;
    void tutorialSkipped() override;

    // ---- the played table's events (TableEventSeams.cpp) ----
    void tableSessionStart(int gameType) override;
    void gameStarted() override;
    // The buy-in flag is the table's extra-ball purchase answer, false without one.
    void singleGameEnd(long long score, long long playTime, long long scoreSpeed, long long bestOneMinute,
                       bool flag, int legalState) override;
    void contentProgress() override;
    void localHotseatGameEnd() override;
    void beatOwnHighscore() override;
    // Empty texts are absent: the parameters stop at the first.
    void gameplayEvent(const Qo::PureString& name, const Qo::PureString& p1, const Qo::PureString& p2,
                       const Qo::PureString& p3, const Qo::PureString& p4) override;
};

class GameProfileTelemetrySeam : public ProfileSeams::Telemetry {
public:
    void profileChanged() override;
};

// The program's instances.
GameTelemetrySeam& gameTelemetrySeam();
GameProfileTelemetrySeam& gameProfileTelemetrySeam();
