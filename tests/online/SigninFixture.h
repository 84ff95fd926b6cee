#pragma once

// The sign-in road on a real loopback game server: the connection fixture's server (control
// channel and transactions, TLS 1.2, one injected clock), the application's network status
// scripted through its probe, the scripted player service, the message-box rig on the same
// clock, the catalogue naming the server, and a capture of every log line.

#include "ConnectionFixture.h"
#include "SwitchedProbe.h"

#include "App/Application.h"
#include "App/MainQueue.h"
#include "App/ShellSeams.h"
#include "App/UserProfile.h"
#include "Network/GameCenter.h"
#include "Network/Net.h"
#include "PlatformLib/GameServerTransaction.h"
#include "Process/OrskGameServer/OGSNetworkStartProcess.h"
#include "Process/OrskGameServer/OGSUserProcess.h"
#include "Process/OrskGameServer/ORSKGameServer.h"
#include "kelgui/MsgBoxFixture.h"
#include "netserver/TransactionServer.h"
#include "support/LogLines.h"
#include "support/ScriptedPlayerService.h"

#include <memory>
#include <string>
#include <vector>

namespace signintest {

using namespace connectiontest;
using qotest::TransactionServer;
using qotest::WireBytes;

using Probe = onlinetest::SwitchedProbe;

class ServerCatalogue : public Seams::Catalogue {
public:
    std::string address;
    Qo::String gameServerAddress() override { return Qo::String(address.c_str()); }
};

inline std::string text(const Qo::PureString& s) {
    return s.getText() ? std::string(s.getText(), size_t(s.getLength())) : std::string();
}

// A user or friends request as the transaction end saw it: its two leading bytes and what
// follows.
struct UserRequest {
    int service = 0, op = 0;
    WireBytes rest;
    std::string Name() const {
        if (service == 9 && op == 9)
            return "lookup";
        if (service == 9 && op == 12)
            return "list";
        if (service == 9 && op == 6)
            return "set-unique-id";
        if (service == 9 && op == 5)
            return "set-name";
        if (service == 6 && op == 0)
            return "friends";
        return "other";
    }
    // The text after the type byte (16-bit length) of a lookup or set-unique-id.
    std::string Id() const {
        if (rest.size() < 3)
            return {};
        const size_t n = size_t(rest[1] << 8 | rest[2]);
        return rest.size() >= 3 + n ? std::string(rest.begin() + 3, rest.begin() + 3 + long(n))
                                    : std::string();
    }
};

class SigninTest : public ConnectionTest {
protected:
    void SetUp() override {
        ConnectionTest::SetUp();
        capture = std::make_unique<qotest::LogLines>(Qo::log);
        rig = std::make_unique<msgboxtest::MsgBoxRig>();
        rig->addTexts({"OGS_SWITCH_ACCOUNT", "OGS_SIGNIN_ERROR=Sign-in failed", "GO_ONLINE",
                       "NEED_ACCOUNT_SIGN_IN", "PLEASEWAIT", "MBOK", "MBRETRY", "MBCANCEL"});
        rig->layer->autoGone = true;
        // One clock for the server, the connection and the boxes; the rig's fresh start let go
        // of the connection.
        PlatformLib::gProcessManager.SetClock(&channeltest::managerClock);
        connection->Register();
        previousDelegate = appDelegate;
        appDelegate = &app;
        net.ResetForTests();
        previousCatalogue = Seams::current.catalogue;
        Seams::current.catalogue = &catalogue;
        GameCenter::SetService(&service);
        userProfile.gameServerSection().ResetToDefault();
        // The profile file goes beside the keychain, in the test's own folder.
        setDocumentPath(Qo::PureString(home.path().c_str()));
        startControl();
        transactions = std::make_unique<TransactionServer>(*server);
        transactions->SetResponder([this](const TransactionServer::Message& m) { return Answer(m); });
        catalogue.address = server->Address();
    }
    void TearDown() override {
        cQPiOSOGSUserProcess::ResetForTests();
        gORSKGameServer.ResetForTests();
        cOGSNetworkStartProcess::m_GlobalNetworkStartInstance = nullptr;
        GameCenter::SetService(nullptr);
        GameCenter::ResetForTests();
        Seams::current.catalogue = previousCatalogue;
        appDelegate = previousDelegate;
        net.ResetForTests();
        userProfile.gameServerSection().ResetToDefault();
        setDocumentPath(Qo::PureString());
        rig.reset();
        PlatformLib::gProcessManager.SetClock(&channeltest::managerClock);
        transactions.reset();
        ConnectionTest::TearDown();
        capture.reset();
    }

    void setInternet(bool up) {
        probe.up = up;
        app.networkStatus.testInternetConnection();
        mainQueue.drain();
        net.Update();
    }

    // The program's start: the sign-in process, then the facade once the game data is in.
    void start() {
        cQPiOSOGSUserProcess::Get();
        gORSKGameServer.Init();
    }
    // A new run of the program on the same files: a new root and connection, the credential
    // cache empty.
    void restart() {
        cQPiOSOGSUserProcess::ResetForTests();
        gORSKGameServer.ResetForTests();
        cOGSNetworkStartProcess::m_GlobalNetworkStartInstance = nullptr;
        connection = nullptr;
        GameServer::Reset();
        connection = GameServer::Get()->GetConnection();
        start();
    }
    bool signedIn(int maxTicks = 3000) {
        return runUntil([] { return gORSKGameServer.IsSignedIn(); }, maxTicks);
    }
    void signInAsGuest() {
        setInternet(true);
        start();
        ASSERT_TRUE(signedIn());
    }

    // The transaction end's answers: user info by the scripted owner, the id list, and plain
    // successes.
    std::vector<WireBytes> Answer(const TransactionServer::Message& m) {
        if (m.command != PlatformLib::GSTC_Request || m.body.size() < 2)
            return {TransactionServer::Result(m, 0, {})};
        UserRequest request{m.body[0], m.body[1], WireBytes(m.body.begin() + 2, m.body.end())};
        requests.push_back(request);
        const std::string name = request.Name();
        if (name == "lookup") {
            if (lookupCode != 0)
                return {TransactionServer::Result(m, uint8_t(lookupCode), {})};
            return {TransactionServer::Result(m, 0, qotest::MessageBytes().u64(owner).text8("Owner"))};
        }
        if (name == "list") {
            qotest::MessageBytes list;
            list.u8(uint8_t(attached.size()));
            for (int type : attached)
                list.u8(uint8_t(type)).text8("x");
            return {TransactionServer::Result(m, 0, list)};
        }
        if (name == "friends")
            return {TransactionServer::Result(m, 0, WireBytes{0})};
        if (name == "set-name" && refuseName)
            return {TransactionServer::Result(m, 5, {})};
        return {TransactionServer::Result(m, 0, {})};
    }
    std::vector<std::string> requestNames() const {
        std::vector<std::string> names;
        for (const UserRequest& r : requests)
            names.push_back(r.Name());
        return names;
    }
    std::vector<ControlServer::Request> controlRequests(uint8_t command) const {
        std::vector<ControlServer::Request> found;
        for (const ControlServer::Request& r : control->Requests())
            if (r.command == command)
                found.push_back(r);
        return found;
    }
    // Every log line so far, joined.
    std::string logText() const {
        std::string all;
        for (const std::string& line : capture->lines)
            all += line + "\n";
        return all;
    }

    std::unique_ptr<qotest::LogLines> capture;
    std::unique_ptr<msgboxtest::MsgBoxRig> rig;
    Probe probe;
    AppDelegate app{probe};
    AppDelegate* previousDelegate = nullptr;
    ServerCatalogue catalogue;
    Seams::Catalogue* previousCatalogue = nullptr;
    qotest::ScriptedPlayerService service;
    std::unique_ptr<TransactionServer> transactions;
    std::vector<UserRequest> requests;
    int lookupCode = 66;
    uint64_t owner = 0;
    std::vector<int> attached;
    bool refuseName = false;
};

} // namespace signintest
