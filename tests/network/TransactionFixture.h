#pragma once
// A connection signed in to the loopback server, whose transaction end answers channel 'T'.

#include "ConnectionFixture.h"
#include "netserver/TransactionServer.h"

#include <memory>

namespace connectiontest {

class SignedInTest : public ConnectionTest {
protected:
    void TearDown() override {
        transactions.reset();
        ConnectionTest::TearDown();
    }

    void signIn() {
        startControl();
        transactions = std::make_unique<qotest::TransactionServer>(*server);
        GameServerConnectionParams p = params(GSAT_DeviceID, "device-1");
        connection->Connect(p);
        ASSERT_TRUE(reach(SignedIn));
    }

    std::unique_ptr<qotest::TransactionServer> transactions;
};

} // namespace connectiontest
