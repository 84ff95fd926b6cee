#pragma once

// The program online, inside the test process: the program's own entry (runProgram), headless
// at 320x240 with the null audio output, a fresh home folder (profile, XDG folders, the demo
// table's data) and the loopback servers it talks to: the game server over TLS 1.2 (control,
// transactions, telemetry 'M') and the HTTPS server (catalogue, store, downloads). The settings
// name 127.0.0.1 and the servers' ephemeral ports; the test authority reaches the program only
// through SSLConf::SetTrustFile. Both servers run on the program's clock (its fixed-time uptime)
// and are pumped once between ticks, from the driver's frame hook.

#include "acceptance/GameRig.h"
#include "acceptance/OfflineNetwork.h"

#include "App/Driver.h"
#include "Main/Program.h"
#include "PlatformLib/GameServerTransaction.h"
#include "PlatformLib/SSLConf.h"
#include "Qo/Time.h"
#include "demo/DemoTable.h"
#include "netserver/ControlServer.h"
#include "netserver/HttpsServer.h"
#include "netserver/MessageBytes.h"
#include "netserver/TelemetryServer.h"
#include "netserver/TestCertificates.h"
#include "netserver/TransactionServer.h"
#include "writers/DownloadReplyWriter.h"

#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace acceptance {

// The program's clock in seconds (its fixed-time uptime once it runs).
inline double ProgramSeconds() {
    Qo::BigTime now;
    now.setToUptime();
    return double(now.value) / double(Qo::bigTimeUnitsPerSecond);
}

inline qotest::LoopbackServerOptions GameServerOptions(const qotest::CertificateFiles* certificate) {
    qotest::LoopbackServerOptions options;
    options.type = 3;
    options.echo = false;
    options.certificate = certificate;
    options.clock = &ProgramSeconds;
    return options;
}
inline qotest::HttpsServer::Options HttpsOptions(const qotest::CertificateFiles* certificate) {
    qotest::HttpsServer::Options options;
    options.certificate = certificate;
    options.clock = &ProgramSeconds;
    return options;
}

class OnlineRig {
public:
    // The first user id the control server gives.
    static constexpr uint64_t firstUser = 1000;

    // `name` tells this rig's home folder apart; the certificates are the servers' (the good
    // leaf when null). A home folder given is an earlier rig's, taken as that run left it.
    explicit OnlineRig(const std::string& name, const qotest::CertificateFiles* gameCertificate = nullptr,
                       const qotest::CertificateFiles* httpsCertificate = nullptr,
                       const fs::path& earlierHome = {})
        : home(earlierHome.empty()
                   ? fs::temp_directory_path() / ("qo-online-" + name + "-" + std::to_string(getpid()))
                   : earlierHome),
          game(GameServerOptions(gameCertificate)), https(HttpsOptions(httpsCertificate)) {
        if (earlierHome.empty()) {
            fs::remove_all(home);
            fs::create_directories(home / "data");
            qotest::DemoTable::playable().writeTable((home / "data").string());
        }
        for (const char* variable : {"HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_DATA_HOME"})
            setenv(variable, home.c_str(), 1);
        unsetenv("QO_DOCUMENT_PATH");
        game.Start();
        control = std::make_unique<qotest::ControlServer>(game);
        transactions = std::make_unique<qotest::TransactionServer>(game);
        transactions->SetResponder(
            [this](const qotest::TransactionServer::Message& m) { return AnswerTransaction(m); });
        telemetry = std::make_unique<qotest::TelemetryServer>(game);
        telemetry->ScriptConfigReply(qotest::TelemetryServer::FullText(
            firstUser, "TelemetryClient:TelemetryClient = {\n\tSystemParameters = {\n\t}\n"
                       "\tGameParameters = {\n\t}\n}\n"));
        const std::string base = "https://" + https.Address();
        setenv("QO_GAME_SERVER", game.Address().c_str(), 1);
        setenv("QO_CATALOGUE_URL", (base + "/catalogue").c_str(), 1);
        setenv("QO_PUSH_DATA_URL", (base + "/push").c_str(), 1);
        setenv("QO_STORE_ADDRESS", https.Address().c_str(), 1);
        // Nothing else the tests' servers answer is pending: the catalogue and push data are
        // up to date unless a test routes them.
        https.Route("POST", "/push",
                    {qotest::httpAnswer(200, qotest::downloadReply("status = noNewVersion\n", ""))});
        PlatformLib::SSLConf::Get()->SetTrustFile(
            Qo::PureString(qotest::TestCertificates::get().authority.c_str()));
    }
    ~OnlineRig() {
        for (const char* variable :
             {"QO_GAME_SERVER", "QO_CATALOGUE_URL", "QO_PUSH_DATA_URL", "QO_STORE_ADDRESS"})
            unsetenv(variable);
    }
    OnlineRig(const OnlineRig&) = delete;
    OnlineRig& operator=(const OnlineRig&) = delete;

    // Runs the program for `frames` frames on the key script `input` (under
    // tests/acceptance/data), `onFrame` called after each of its frames, then both servers
    // pumped. The program's exit status.
    int Run(long frames, const std::string& input, std::function<void(long)> onFrame) {
        current() = this;
        m_onFrame = std::move(onFrame);
        driverFrameHook = &OnlineRig::OnFrame;
        const std::string program = std::string(QO_PROGRAM_FOLDER) + "/pinball",
                          script = std::string(QO_ACCEPTANCE_DATA) + "/" + input,
                          data = (home / "data").string(), count = std::to_string(frames);
        const char* argv[] = {program.c_str(), "--headless", "--size",     "320x240", "--frames",
                              count.c_str(),   "--data",     data.c_str(), "--input", script.c_str()};
        // The machine's network as up, whatever the machine has.
        const FixedNetwork network(PlatformLib::NetworkType_Local);
        const int status = runProgram(int(std::size(argv)), argv);
        driverFrameHook = nullptr;
        current() = nullptr;
        // The program's wiring stays behind in this process; later tests start from the
        // shell's own.
        Seams::reset();
        return status;
    }

    void Pump() {
        game.Pump();
        https.Pump();
    }

    // The control server's requests of one command.
    std::vector<qotest::ControlServer::Request> ControlRequests(uint8_t command) const {
        std::vector<qotest::ControlServer::Request> found;
        for (const qotest::ControlServer::Request& r : control->Requests())
            if (r.command == command)
                found.push_back(r);
        return found;
    }

    fs::path home;
    qotest::LoopbackGameServer game;
    std::unique_ptr<qotest::ControlServer> control;
    std::unique_ptr<qotest::TransactionServer> transactions;
    std::unique_ptr<qotest::TelemetryServer> telemetry;
    qotest::HttpsServer https;
    long frame = 0;

private:
    static OnlineRig*& current() {
        static OnlineRig* rig = nullptr;
        return rig;
    }
    static void OnFrame(long number) {
        OnlineRig& rig = *current();
        rig.frame = number;
        if (rig.m_onFrame)
            rig.m_onFrame(number);
        rig.Pump();
    }

    // The user service: nobody is found by a lookup, nobody has accounts attached or friends;
    // everything else succeeds.
    std::vector<qotest::WireBytes> AnswerTransaction(const qotest::TransactionServer::Message& m) {
        using qotest::TransactionServer;
        if (m.command != PlatformLib::GSTC_Request || m.body.size() < 2)
            return {TransactionServer::Result(m, 0, {})};
        const int service = m.body[0], op = m.body[1];
        if (service == 9 && op == 9)
            return {TransactionServer::Result(m, 66, {})};
        if (service == 9 && op == 12)
            return {TransactionServer::Result(m, 0, qotest::WireBytes{0})};
        if (service == 6 && op == 0)
            return {TransactionServer::Result(m, 0, qotest::WireBytes{0})};
        return {TransactionServer::Result(m, 0, {})};
    }

    std::function<void(long)> m_onFrame;
};

} // namespace acceptance
