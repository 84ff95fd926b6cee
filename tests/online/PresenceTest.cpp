// Presence and publishing on this platform: a presence text is accepted and dropped by a handler
// that outlives its own process, and publishing makes no process.

#include "Network/Presence.h"
#include "App/SocialSeams.h"
#include "Network/OnlineSeams.h"

#include "kelgui/MsgBoxFixture.h"

#include <gtest/gtest.h>

namespace onlinetest {
namespace {

TEST(PresenceTest, TextsAreAcceptedByAHandlerThatStaysValidAndPublishingMakesNothing) {
    msgboxtest::MsgBoxRig rig;
    GameOnlineSeam& seam = gameOnlineSeam();
    cVudavivPresenceHandler* handler = seam.createPresenceHandler();
    ASSERT_NE(handler, nullptr);
    rig.Ticks(4);
    EXPECT_EQ(handler->GetState(), PlatformLib::eProcessState::Finished);
    for (const char* text : {"RP_MAINMENU", "RP_TABLE", ""})
        seam.setPresence(*handler, Qo::PureString(text)); // the seam keeps it alive: no use after free
    EXPECT_FALSE(seam.createPrepareFBPublishProcess());
    EXPECT_FALSE(seam.createFBPublishProcess(Qo::PureUcs2(), Qo::PureUcs2(), 5, 100));
}

} // namespace
} // namespace onlinetest
