// The online road: the program as the run command starts it (headless, 320x240, the key script
// tests/acceptance/data/online_road_input.txt, so a fixed frame time; a fresh profile) against
// the loopback game server and HTTPS server, pumped between its ticks on its clock.

#include "acceptance/OnlineRig.h"
#include "acceptance/Records.h"

#include "Process/OrskGameServer/ORSKGameServer.h"

#include <gtest/gtest.h>

#include <string>

namespace acceptance {
namespace {

TEST(OnlineRoad, TheProgramSignsInAsAGuestOverVerifiedTls12) {
    OnlineRig rig("signin");
    long signedIn = 0;
    const int status = rig.Run(600, "online_road_input.txt", [&](long frame) {
        if (signedIn == 0 && gORSKGameServer.IsSignedIn())
            signedIn = frame;
    });
    ASSERT_EQ(status, 0);
    EXPECT_GT(signedIn, 0) << "no sign-in in 600 frames";
    ASSERT_GE(rig.game.ConnectionCount(), 1u);
    EXPECT_TRUE(rig.game.HandshakeDone(0));
    EXPECT_EQ(rig.game.TlsVersion(0), "TLSv1.2");
    EXPECT_EQ(rig.ControlRequests(qotest::ControlServer::Register).size(), 1u);
}

} // namespace
} // namespace acceptance
