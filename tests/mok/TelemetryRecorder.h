#pragma once

// Records the process-wide telemetry hub's events while it lives: each ball search with its
// position, each ball out, in the order fired. Handlers are removed on destruction, so a test
// leaves the hub as it found it.
//
//     moktest::TelemetryRecorder telemetry;
//     ... the barrier frees a ball ...
//     EXPECT_EQ(telemetry.events, (std::vector<std::string>{"search"}));
//     EXPECT_EQ(telemetry.searches[0].x, ball->position.x);

#include "ZIvozo/MOK/BallManager.h"

#include <string>
#include <vector>

namespace moktest {

class TelemetryRecorder {
public:
    TelemetryRecorder() {
        TelemetryHandler& hub = TelemetryHandler::Get();
        hub.AddBallSearchHandler(
            [](void* user, const Qo::Vector3_float& p) {
                auto* self = static_cast<TelemetryRecorder*>(user);
                self->events.push_back("search");
                self->searches.push_back(p);
            },
            this);
        hub.AddBallOutHandler(
            [](void* user) { static_cast<TelemetryRecorder*>(user)->events.push_back("out"); }, this);
    }
    ~TelemetryRecorder() { TelemetryHandler::Get().RemoveHandlers(this); }
    TelemetryRecorder(const TelemetryRecorder&) = delete;
    TelemetryRecorder& operator=(const TelemetryRecorder&) = delete;

    void Clear() {
        events.clear();
        searches.clear();
    }

    std::vector<std::string> events;         // "search" or "out"
    std::vector<Qo::Vector3_float> searches; // the position of each search
};

} // namespace moktest
