#pragma once

// The telemetry service signed in to the loopback server, whose channel 'M' answers it:
// started as the program starts it, then configured by the server's reply.
//
//     ServedTelemetryTest: startService(registerSchema); configure("\t\tPorszivoFactor = \"1.25\"\n");
//
// ServedParameters is the same service as a part of a test whose own fixture is about
// something else (the table logic's): every parameter of the schema, from its default, served
// by the loopback server and read through the program's telemetry seam.

#include "network/TransactionFixture.h"

#include "PlatformLib/GameServerTelemetry.h"
#include "netserver/TelemetryServer.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace onlinetest {

inline constexpr uint64_t FirstUser = 1000;

// A configuration reply's text around the game parameters' lines ("\t\tName = \"value\"\n").
inline std::string configText(const std::string& game) {
    return "TelemetryClient:TelemetryClient = {\n\tSystemParameters = {\n\t}\n\tGameParameters = {\n" + game +
           "\t}\n}\n";
}

class ServedTelemetryTest : public connectiontest::SignedInTest {
protected:
    void TearDown() override {
        if (service)
            PlatformLib::GameServerTelemetry::Release();
        service = nullptr;
        PlatformLib::SetTelemetrySink(&sink);
        telemetry.reset();
        SignedInTest::TearDown();
    }

    // Signed in, the service as the sink, given the definitions it knows, through its start
    // sequence.
    void startService(const std::function<void(PlatformLib::GameServerTelemetry&)>& registerDefinitions) {
        signIn();
        if (HasFatalFailure())
            return;
        telemetry = std::make_unique<qotest::TelemetryServer>(*server);
        service = PlatformLib::GameServerTelemetry::Get();
        PlatformLib::SetTelemetrySink(service);
        registerDefinitions(*service);
        ASSERT_TRUE(runUntil([&] { return service->GetStartStep() == 4; }, 50));
    }

    // Applies a configuration from the server and waits until it is in.
    void configure(const std::string& game) {
        const int generation = service->GetConfigGeneration();
        telemetry->ScriptConfigReply(qotest::TelemetryServer::FullText(FirstUser, configText(game)));
        service->SendConfigRequest();
        ASSERT_TRUE(runUntil([&] { return service->GetConfigGeneration() == generation + 1; }, 40));
    }

    PlatformLib::GameServerTelemetry* service = nullptr;
    std::unique_ptr<qotest::TelemetryServer> telemetry;
};

class ServedParameters : public ServedTelemetryTest {
public:
    // Made before what it serves (a table reads its parameters when it starts) and dropped
    // after those are gone: down when destroyed.
    ~ServedParameters() override { Down(); }

    void Up(const std::string& game) {
        up = true;
        SetUp();
        if (HasFatalFailure())
            return;
        // The schema's parameters as the program defines them, made afresh with their defaults
        // for this service (the program's own are process-wide and keep what an earlier
        // service's configuration gave them); each registers with the service, the sink.
        startService([this](PlatformLib::GameServerTelemetry&) {
#define QO_TELEMETRY_PARAMETER(id, Name, Class, value)                                                       \
    parameters.push_back(                                                                                    \
        std::make_unique<PlatformLib::Class>(#Name, id, PlatformLib::kTelemetryNoDimension, value));
#include "Events/TelemetrySchema.def"
#undef QO_TELEMETRY_PARAMETER
        });
        if (HasFatalFailure())
            return;
        configure(game);
    }
    void Reconfigure(const std::string& game) {
        configure(game);
    }
    void Down() {
        if (up)
            TearDown();
        up = false;
    }

private:
    void TestBody() override {}

    bool up = false;
    std::vector<std::unique_ptr<PlatformLib::GameServerParameterBase>> parameters;
};

// Signed in, started and configured with these game parameter lines.
inline std::unique_ptr<ServedParameters> serveParameters(const std::string& game) {
    auto served = std::make_unique<ServedParameters>();
    served->Up(game);
    return served;
}

} // namespace onlinetest
