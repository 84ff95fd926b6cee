#pragma once

// A common metric listener made by the configuration, a recording telemetry sink and an
// injected server clock; take() decodes the records written since the last call.

#include "AnalyticsFixture.h"
#include "SchemaFixture.h"

#include "Events/CommonMetricEventListener.h"
#include "PlatformLib/TelemetrySink.h"
#include "netserver/TelemetryRecords.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace onlinetest {

inline int64_t fakeStamp = 0;
inline int64_t fakeClock() {
    return fakeStamp;
}

// A listener made by the configuration, a recording sink and an injected server clock.
class CommonListener : public testing::Test {
protected:
    void SetUp() override {
        cClassRTIRegistry::GetInstance()->Initialize();
        previousSink = PlatformLib::SetTelemetrySink(&sink);
        previousClock = PlatformLib::SetTelemetryTimeStampSource(&fakeClock);
        gTimeStampForSessionBegin = gTimeStampForStartOrRestartGame = gTimeStampForGameSession = 0;
        package =
            std::make_unique<GameConfigPackage>("Telemetry = {\n    Class = cCommonMetricEventListener\n}\n");
        system.Init(Qo::PureString("game_cfg.qop|metric_events.cfg"), &package->fs);
    }
    void TearDown() override {
        system.ReleaseListeners();
        PlatformLib::SetTelemetryTimeStampSource(previousClock);
        PlatformLib::SetTelemetrySink(previousSink);
    }

    // The records written since the last call, decoded.
    std::vector<std::pair<std::string, qotest::TelemetryRecord>> take() {
        std::vector<std::pair<std::string, qotest::TelemetryRecord>> out;
        for (const auto& r : sink.records) {
            qotest::TelemetryRecord decoded;
            EXPECT_TRUE(qotest::decodeTelemetryRecord(r.bytes, decoded)) << r.type;
            out.emplace_back(r.type, decoded);
        }
        sink.records.clear();
        return out;
    }

    qotest::RecordingTelemetrySink sink;
    PlatformLib::TelemetrySink* previousSink = nullptr;
    PlatformLib::TelemetryTimeStampSource previousClock = nullptr;
    std::unique_ptr<GameConfigPackage> package;
    MetricSystem system;
};

} // namespace onlinetest
