// The avatar cache on the scripted player service: shared texture objects per player and kind,
// eviction of the least recently asked unshown entry, the limit, failed lookups, enabling and
// stopping.

#include "GuiServicesReset.h"
#include "SocialFixture.h"

#include "App/DisplayManager.h"
#include "GUI/GUIQOTexture.h"
#include "KEL_GUI/KELMenuObject.h"
#include "Network/OnlineSeams.h"
#include "support/gl/RecordedContext.h"

#include "Qo/Texture.h"

namespace onlinetest {
namespace {

using namespace social;
using Texture = Qo::SharedPointer<TextureObject>;

class TextureManagerTest : public SocialTest {
protected:
    TextureManager& Manager() {
        TextureManager& manager = *TextureManager::Get();
        // The manager becomes enabled only after some ticks, so tests that want it running get it
        // from here and not from TextureManager::Get().
        Tick(3);
        return manager;
    }
    // Every lookup asked so far gets its answer.
    void AnswerLookups() {
        // The ticks before the reply let waiting lookups reach the service, since only calls it
        // already has can be answered. The ticks after it let the entries take in the answers.
        Tick(4);
        service.ReplyToAll();
        Tick(4);
    }
    static PlatformLib::eProcessState State(TextureManager& manager, int i) {
        return manager.GetEntry(i)->GetState();
    }
};

TEST_F(TextureManagerTest, ThePlayerAndKindShareOneTextureObjectAndAnotherKindGetsItsOwn) {
    SignIn();
    TextureManager& manager = Manager();
    const Texture a = manager.GetAvatarIconTexture(User(7), 1);
    const Texture b = manager.GetFriendAvatarTexture(User(7), 1);
    const Texture c = manager.GetAvatarIconTexture(User(7), 2);
    EXPECT_EQ(a.get(), b.get());
    EXPECT_NE(a.get(), c.get());
    EXPECT_EQ(manager.GetEntryCount(), 2);
    Tick(4);
    // Three requests but two lookups, one per entry: the second request shares the first one's
    // entry, while kind 2 looks the same player up again.
    EXPECT_EQ(NewCalls(), (std::vector<std::string>{"LoadPlayers G:7", "LoadPlayers G:7"}));
    AnswerLookups();
    // The answer to the player lookup does not finish the entry; it goes on working.
    EXPECT_EQ(State(manager, 0), PlatformLib::eProcessState::Work);
}

TEST_F(TextureManagerTest, TheLeastRecentlyAskedUnshownEntryGoesFirstAndAFullCacheHandsOutAnUntrackedObject) {
    SignIn();
    TextureManager& manager = Manager();
    std::vector<Texture> shown;
    for (int i = 0; i < 11; ++i) {
        // Gives every request its own time, 1000 to 1010. Player 103, asked for at 1003, is the
        // only one whose texture is not kept in shown and so the only one that may go, although
        // 100 to 102 were asked for earlier.
        SetSeconds(1000 + i);
        Texture texture = manager.GetAvatarIconTexture(User(100 + i), 0);
        if (i != 3)
            shown.push_back(texture);
    }
    AnswerLookups();
    SetSeconds(2000);
    const Texture next = manager.GetAvatarIconTexture(User(200), 0);
    // 11 entries less player 103 leave 10, and the new player makes 11 again.
    ASSERT_EQ(manager.GetEntryCount(), 11) << "10 left, then the new one";
    for (int i = 0; i < manager.GetEntryCount(); ++i)
        EXPECT_NE(manager.GetEntry(i)->m_Player, User(103));
    shown.push_back(next);

    // Four more players, 300 to 303, take the cache from 11 to 15. All their textures are kept, so
    // none of these entries can be evicted.
    for (int i = 0; manager.GetEntryCount() < 15; ++i)
        shown.push_back(manager.GetAvatarIconTexture(User(300 + i), 0));
    AnswerLookups();
    // With 15 entries all shown there is nothing to evict. The caller still gets a usable object,
    // but no entry is made for it.
    const Texture extra = manager.GetAvatarIconTexture(User(400), 0);
    ASSERT_NE(extra.get(), nullptr);
    EXPECT_EQ(extra->getReferenceCount(), 1) << "nobody else holds it";
    EXPECT_EQ(manager.GetEntryCount(), 15);
}

TEST_F(TextureManagerTest, AFailedLookupIsStartedAgainInTheSameTextureObject) {
    SignIn();
    TextureManager& manager = Manager();
    const Texture shown = manager.GetAvatarIconTexture(User(7), 0);
    Tick(4);
    // Read and dropped, so that the comparison at the end sees only the repeated lookup.
    NewCalls();
    Fail();
    Tick(4);
    ASSERT_EQ(State(manager, 0), PlatformLib::eProcessState::Finished);
    // Kept for comparing addresses only and not dereferenced, since the request below replaces
    // this entry.
    const AvatarTextureProcess* failed = manager.GetEntry(0);
    EXPECT_EQ(manager.GetAvatarIconTexture(User(7), 0).get(), shown.get());
    EXPECT_NE(manager.GetEntry(0), failed);
    Tick(4);
    EXPECT_EQ(NewCalls(), std::vector<std::string>{"LoadPlayers G:7"});
}

TEST_F(TextureManagerTest, EntriesMadeBeforeTheStartAreRegisteredByItAndAStopEndsThemAll) {
    SignIn();
    // Taken directly, because the ticks in Manager() would already start it.
    TextureManager& manager = *TextureManager::Get();
    const Texture shown = manager.GetAvatarIconTexture(User(7), 0);
    manager.GetAvatarIconTexture(User(8), 0); // nobody keeps it
    EXPECT_FALSE(manager.IsEnabled());
    EXPECT_FALSE(manager.GetEntry(0)->m_Registered);
    Tick(4);
    EXPECT_TRUE(manager.IsEnabled());
    ASSERT_EQ(manager.GetEntryCount(), 1) << "the unshown entry is dropped";
    EXPECT_TRUE(manager.GetEntry(0)->m_Registered);
    // Player 8 was dropped before its lookup went out, so only player 7 is asked for.
    EXPECT_EQ(NewCalls(), std::vector<std::string>{"LoadPlayers G:7"});

    // This reference keeps the entry alive after OnStop has emptied the cache, so its state and
    // texture can still be read.
    PlatformLib::RCOReference<AvatarTextureProcess> entry(manager.GetEntry(0));
    manager.OnStop(0.0);
    EXPECT_EQ(manager.GetEntryCount(), 0);
    // Answers that arrive after the stop must not fill the texture, which the last check confirms.
    AnswerLookups();
    EXPECT_EQ(entry->GetState(), PlatformLib::eProcessState::Finished);
    EXPECT_EQ(entry->m_Texture.get(), nullptr) << "the entry let its object go";
    EXPECT_FALSE(shown->m_Uploaded) << "the pane's object stays valid, unfilled";
}

// The menus' upload and removal reach the avatar cache through the game's services, and make
// no cache where there is none.
TEST_F(TextureManagerTest, TheMenusUploadAndRemovalReachTheCache) {
    installOnlineServices();
    qotest::RecordedContext recorded;
    // The display manager is global and the recorded context is local, so the old pointer is saved
    // here and put back before the test ends.
    Qo::GraphicsContext* const saved = displayManager.graphicsContext;
    displayManager.graphicsContext = &recorded.context;
    cKELMenuObject menu;
    menu.upload();
    menu.removeFrom();
    // Peek reports the manager without making one, where Get would create it and spoil the check.
    EXPECT_EQ(TextureManager::Peek(), nullptr);
    TextureManager& manager = Manager();
    menu.upload();
    // Now that a cache exists, the same upload hands it the display manager's context, and the
    // removal below takes it away again.
    EXPECT_EQ(manager.GetContext(), &recorded.context);
    menu.removeFrom();
    EXPECT_EQ(manager.GetContext(), nullptr);
    displayManager.graphicsContext = saved;
    resetGuiServices();
}

} // namespace
} // namespace onlinetest
