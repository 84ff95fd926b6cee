// The sign-in processes on the loopback game server: the device's guest account registered and
// kept, the player service's player linked to it (or the account switched after asking), the
// nickname, and a guest sign-in that waits for the internet.

#include "SigninFixture.h"

#include "PlatformLib/LinuxPlatform.h"
#include "Process/OrskGameServer/OGSGameCenterLink.h"
#include "Process/OrskGameServer/OGSGuestIdentity.h"

#include "Qo/SharedConstants.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

namespace signintest {
namespace {

// A guest name is "Guest" and exactly six digits, so "Guest004217" passes and "Guest42" fails on
// its length. The length is checked first, which keeps the loop within the text.
bool isGuestName(const std::string& name) {
    if (name.size() != 11 || name.compare(0, 5, "Guest") != 0)
        return false;
    for (size_t i = 5; i < name.size(); ++i)
        if (name[i] < '0' || name[i] > '9')
            return false;
    return true;
}

std::string keychain(const char* account) {
    char value[512];
    int length = 0;
    if (!PlatformLib::Linux::KeychainRead(Qo::Constants::keychainSigninService, account, value,
                                          int(sizeof(value)), length))
        return "<none>";
    return std::string(value, size_t(length));
}

TEST_F(SigninTest, TheFirstStartRegistersTheGuestAndTheNextSignsInAsTheSameUser) {
    signInAsGuest();
    const std::vector<ControlServer::Request> registers = controlRequests(ControlServer::Register);
    ASSERT_EQ(registers.size(), 1u);
    // Copied out of the const list so that operator[] works on its fields; a field the request
    // lacked then reads as empty or zero and fails its check.
    ControlServer::Request reg = registers[0];
    const std::string id = reg.texts["authId"];
    EXPECT_EQ(id.size(), 36u);
    EXPECT_EQ(keychain("user"), id);
    EXPECT_EQ(reg.numbers["authType"], uint64_t(PlatformLib::GSAT_DeviceID));
    EXPECT_EQ(reg.texts["secret"], "qorvex");
    EXPECT_TRUE(isGuestName(reg.texts["name"])) << reg.texts["name"];
    EXPECT_EQ(reg.texts["name"].find(id), std::string::npos);

    // Accounts are filed by auth id, so at() throws if the server has none under the id the client
    // sent.
    const ControlServer::Account account = control->Accounts().at(id);
    UserProfileGameServerSection& section = userProfile.gameServerSection();
    EXPECT_EQ(section.GetUserID(), account.userId);
    EXPECT_EQ(text(section.GetUserKey()), account.key);
    // The key is usable in memory while the profile's stored copy stays empty. It is kept in the
    // keychain, joined to its user: user 42 with key "abc" gives "42:abc".
    EXPECT_TRUE(section.GetStoredUserKey().isEmpty());
    EXPECT_EQ(keychain("user-key"), std::to_string(account.userId) + ":" + account.key);

    // The saved profile holds the user id but not the key; the next run starts from it.
    ASSERT_TRUE(userProfile.writeNow());
    std::ifstream file(home.file("profile.dat"), std::ios::binary);
    const std::string image((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    ASSERT_FALSE(image.empty());
    EXPECT_EQ(image.find(account.key), std::string::npos);
    // Forgets the user id in memory, so the id checked after the load can only come from the
    // file's bytes.
    section.ResetToDefault();
    userProfile.setValuesFrom(reinterpret_cast<const unsigned char*>(image.data()), int(image.size()));
    EXPECT_EQ(section.GetUserID(), account.userId);
    EXPECT_TRUE(section.GetStoredUserKey().isEmpty());

    restart();
    ASSERT_TRUE(signedIn());
    // The server keeps its records through the restart, so a count still at one means the second
    // run registered nothing and signed in with the kept key.
    EXPECT_EQ(controlRequests(ControlServer::Register).size(), 1u);
    ControlServer::Request signin = controlRequests(ControlServer::Signin).back();
    EXPECT_EQ(signin.numbers["userId"], account.userId);
    EXPECT_EQ(signin.texts["key"], account.key);
    EXPECT_EQ(signin.texts["authId"], id);
    EXPECT_EQ(signin.texts["name"], reg.texts["name"]);

    // Nothing secret reached a log line.
    const std::string log = logText();
    for (const std::string& secret : {std::string("qorvex"), account.key, id})
        EXPECT_EQ(log.find(secret), std::string::npos) << secret;
}

TEST_F(SigninTest, TheGuestIdIsAFreshUuidUnlessTheKeychainHoldsAGoodOneAndNeverTheUserId) {
    // A user id planted in the profile, so that a guest id taken from it would show up as "4242"
    // below.
    userProfile.gameServerSection().SetUserID(4242);
    struct Case {
        const char* name;
        const char* stored; // null: no item
        bool kept;
    } cases[] = {
        {"no item", nullptr, false},
        {"an item with a semicolon", "abc;def", false},
        {"an empty item", "", false},
        {"a good item", "0123ABCD-4567-89EF-0123-456789ABCDEF", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Erased first, or the case without an item would find the id that the case before it left
        // behind.
        PlatformLib::Linux::KeychainErase(Qo::Constants::keychainSigninService, "user");
        if (c.stored)
            PlatformLib::Linux::KeychainStore(Qo::Constants::keychainSigninService, "user", c.stored,
                                              int(strlen(c.stored)));
        const std::string id = text(OGSGuest::UserIDKeyChain());
        if (c.kept) {
            EXPECT_EQ(id, c.stored);
        } else {
            EXPECT_EQ(id.size(), 36u);
            EXPECT_NE(id, "4242");
        }
        // A fresh id is written back to the keychain at once, which is why the second call below
        // gives the same one.
        EXPECT_EQ(keychain("user"), id);
        EXPECT_EQ(text(OGSGuest::UserIDKeyChain()), id);
        const std::string name = text(OGSGuest::GuestName());
        EXPECT_TRUE(isGuestName(name)) << name;
        EXPECT_EQ(text(OGSGuest::GuestName()), name);
    }
}

TEST_F(SigninTest, AGuestSignInAskedForWithoutInternetWaitsForIt) {
    cQPiOSOGSUserProcess* user = cQPiOSOGSUserProcess::Get();
    for (int event : {Net::UserLoggedOut, Net::UserChanged}) {
        SCOPED_TRACE(event);
        setInternet(false);
        // Taken after the internet went down: an equal count after the fifty ticks shows that the
        // waiting sign-in sent nothing to the control channel.
        const size_t before = control->Requests().size();
        user->OnGameCenterUserEvent(event);
        for (int i = 0; i < 50; ++i)
            tick(0.1);
        EXPECT_EQ(user->GetUserState(), cQPiOSOGSUserProcess::StateGuestSignin);
        EXPECT_EQ(control->Requests().size(), before);
        setInternet(true);
        // Asks for a new control request besides the two states, so the wait ends only after fresh
        // traffic with the server.
        ASSERT_TRUE(runUntil(
            [&] {
                return user->GetUserState() == cQPiOSOGSUserProcess::StateIdle && stateIs(SignedIn) &&
                       control->Requests().size() > before;
            },
            3000));
        // Both events sign the guest in, but a changed user also leaves the link pending, to
        // follow the sign-in.
        EXPECT_EQ(user->GetPendingState(), event == Net::UserChanged ? cQPiOSOGSUserProcess::StateLink
                                                                     : cQPiOSOGSUserProcess::StateIdle);
    }
}

// The player service's player and what the link does for each answer of the server.
TEST_F(SigninTest, TheLinkAttachesThePlayerOrSwitchesAccountsOnlyWhenThePlayerSaysYes) {
    // The lookup's code picks the branch. With 0, an owner that is this user goes straight to the
    // nickname and another owner brings up the box. With 66 the attached types are listed: an
    // empty list attaches the id, and a list holding 1 brings up the box. With 5 the link ends
    // there. The friend list is sent only in the rows that attach or switch, and the name only in
    // the rows marked renamed.
    struct Case {
        const char* name;
        int lookupCode;
        bool ownedHere;          // the lookup names this account
        std::vector<int> listed; // the types already attached (lookup 66)
        int answer;              // the switch box's button: -1 none shown
        std::vector<std::string> requests;
        bool switched;
        bool renamed;
        std::vector<std::string> friends; // the player service's friend list
    } cases[] = {
        {"nobody owns the id",
         66,
         false,
         {},
         -1,
         {"lookup", "list", "set-unique-id", "friends", "set-name"},
         false,
         true,
         {"G:501", "G:502"}},
        {"this account owns it", 0, true, {}, -1, {"lookup", "set-name"}, false, true, {"G:501"}},
        {"another account owns it: yes",
         0,
         false,
         {},
         0,
         {"lookup", "friends", "set-name"},
         true,
         true,
         {"G:777"}},
        {"another account owns it: no", 0, false, {}, 1, {"lookup"}, false, false, {"G:501"}},
        {"another id on this account: yes",
         66,
         false,
         {1},
         0,
         {"lookup", "list", "friends", "set-name"},
         true,
         true,
         {}},
        {"the lookup times out", 5, false, {}, -1, {"lookup"}, false, false, {"G:501"}},
    };
    signInAsGuest();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (!stateIs(SignedIn) || connection->GetAuthType() != PlatformLib::GSAT_DeviceID) {
            // Back to the guest after a switch.
            cQPiOSOGSUserProcess::Get()->OnGameCenterUserEvent(Net::UserLoggedOut);
            // Being signed in does not tell which account is in, so the auth type must be back to
            // the device's as well.
            ASSERT_TRUE(runUntil(
                [&] {
                    return cQPiOSOGSUserProcess::Get()->GetUserState() == cQPiOSOGSUserProcess::StateIdle &&
                           gORSKGameServer.IsSignedIn() &&
                           connection->GetAuthType() == PlatformLib::GSAT_DeviceID;
                },
                3000));
        }
        // Cleared only after the return to the guest, so that sign-in's traffic is not counted in
        // this row. Resetting net also drops the online name the row before may have set.
        requests.clear();
        service.requests.clear();
        service.calls.clear();
        rig->log.clear();
        net.ResetForTests();
        service.player.authenticated = true;
        // The lookup carries this id whole, with its "G:", while the control channel's authId is
        // the digits alone. The checks below rely on both forms.
        service.player.playerID = Qo::String("G:1234567890");
        service.player.alias = Qo::String("Pat");
        lookupCode = c.lookupCode;
        // The owner matters only where the lookup's code is 0, since Answer returns any other code
        // without it. 999999 is there to differ from the guest's own user id.
        owner = c.ownedHere ? connection->GetUserID() : 999999;
        attached = c.listed;
        const uint64_t guestUser = connection->GetUserID();
        // The control server's list is not cleared between rows, so this marks where the row's own
        // requests begin.
        const size_t signinsBefore = control->Requests().size();

        PlatformLib::RCOReference<cQPOGSGameCenterProfileLinkSigninProcess> link =
            new cQPOGSGameCenterProfileLinkSigninProcess;
        bool boxSeen = false;
        ASSERT_TRUE(runUntil(
            [&] {
                // The box is answered once. In a row with -1 a box would still set boxSeen, and
                // the check after the loop would fail.
                if (rig->layer->shown.Get() && !boxSeen) {
                    boxSeen = true;
                    EXPECT_EQ(msgboxtest::Utf8(rig->layer->shown->m_Text), "OGS_SWITCH_ACCOUNT");
                    rig->layer->Answer(c.answer);
                    rig->layer->Gone();
                }
                // The list was cleared for this row, so index 0 is the link's first query. One
                // that already has an answer due is passed over, which keeps the reply from being
                // sent twice.
                if (!service.requests.empty() && service.IsWaiting(0) && !service.requests[0].due) {
                    PlayerServiceAnswer list;
                    for (const std::string& id : c.friends)
                        list.ids.add(Qo::String(id.c_str()));
                    service.Reply(0, list);
                }
                service.Update();
                return link->GetState() == eProcessState::Finished;
            },
            3000));
        // The nickname runs on its own after the link.
        for (int i = 0; i < 100; ++i)
            tick(0.01);
        EXPECT_EQ(boxSeen, c.answer >= 0);
        // Compared as a whole and in order, so an extra, missing or early request fails the row.
        EXPECT_EQ(requestNames(), c.requests);
        for (const UserRequest& r : requests)
            if (r.Name() == "lookup" || r.Name() == "set-unique-id")
                EXPECT_EQ(r.Id(), "{\"Common\":\"G:1234567890\"}");
        for (const UserRequest& r : requests)
            if (r.Name() == "friends") {
                // The service's list in its order; no friends: the update goes all the same.
                ASSERT_GE(r.rest.size(), 2u);
                EXPECT_EQ(r.rest[0], PlatformLib::GSAT_GameCenter);
                std::vector<std::string> sent;
                // After the type and the count, each id is one length byte and its text. "G:501"
                // puts 5 at index 2 and its text at 3 to 7, so the next entry starts at 8. The
                // loop also stops at the body's end, and a count larger than the entries then
                // fails the comparison of the lists.
                for (size_t at = 2, n = 0; n < r.rest[1] && at < r.rest.size(); ++n) {
                    const size_t length = r.rest[at];
                    sent.emplace_back(r.rest.begin() + long(at) + 1, r.rest.begin() + long(at + 1 + length));
                    at += 1 + length;
                }
                EXPECT_EQ(r.rest[1], c.friends.size());
                EXPECT_EQ(sent, c.friends);
            }
        // "Pat" has three characters and the name was emptied before the link ran, so a length of
        // three means the server's yes was followed by the rename.
        EXPECT_EQ(net.GetUserOnlineName().getLength() == 3, c.renamed);
        if (c.switched) {
            ASSERT_TRUE(reach(SignedIn));
            bool gameCenterSignin = false;
            const std::vector<ControlServer::Request> all = control->Requests();
            // Either command will do, as the player's account may be new to the server or known
            // from an earlier row.
            for (size_t i = signinsBefore; i < all.size(); ++i)
                if ((all[i].command == ControlServer::Register || all[i].command == ControlServer::Signin) &&
                    all[i].texts.at("authId") == "1234567890")
                    gameCenterSignin = true;
            EXPECT_EQ(connection->GetAuthType(), PlatformLib::GSAT_GameCenter);
            EXPECT_TRUE(gameCenterSignin);
            // The guest's identity went with the switch: the profile and the keychain's key
            // name the new account alone.
            const uint64_t now = connection->GetUserID();
            EXPECT_EQ(userProfile.gameServerSection().GetUserID(), now);
            const std::string key = keychain("user-key");
            EXPECT_EQ(key.substr(0, key.find(':')), std::to_string(now));
        } else {
            // Without a switch, the connection and the profile must both still name the guest.
            EXPECT_EQ(connection->GetUserID(), guestUser);
            EXPECT_EQ(userProfile.gameServerSection().GetUserID(), guestUser);
        }
    }
    // No password, key or id that signs in reached a log line.
    const std::string log = logText();
    EXPECT_EQ(log.find("qorvex"), std::string::npos);
    // The accounts include the player's as well as the guest's. The player's is filed under the
    // bare digits, so a log line with the "G:" form would fail here too.
    for (const auto& [id, account] : control->Accounts()) {
        EXPECT_EQ(log.find(id), std::string::npos);
        EXPECT_EQ(log.find(account.key), std::string::npos);
    }
}

TEST_F(SigninTest, TheNicknameIsTheOnlineNameOnlyOnceTheServerTookIt) {
    signInAsGuest();
    service.player.authenticated = true;
    service.player.playerID = Qo::String("G:77");
    service.player.alias = Qo::String("Robin");
    // The refusal runs first, and net is reset in each round, so a name seen in a round was set in
    // it. With refuseName on, Answer gives set-name the code 5.
    for (bool refused : {true, false}) {
        SCOPED_TRACE(refused);
        refuseName = refused;
        net.ResetForTests();
        PlatformLib::RCOReference<cChangeDefaultNickNameToThirdPartyUserNameProcess> nick =
            new cChangeDefaultNickNameToThirdPartyUserNameProcess;
        ASSERT_TRUE(runUntil([&] { return nick->GetState() == eProcessState::Finished; }, 500));
        EXPECT_EQ(msgboxtest::Utf8(net.GetUserOnlineName()), refused ? "" : "Robin");
    }
}

} // namespace
} // namespace signintest
