/*
 * Tests user transactions from both ends of a signed-in loopback connection: the exact bytes of
 * the requests, and what is kept from good, short and miscounted answers. A test signs in first,
 * because that makes the transaction server which answer configures. It then sets the answer,
 * creates a transaction and runs the connection through finish. The server's message log shows
 * what was sent, while the transaction's error code and getters show what was read.
 */
#include "TransactionFixture.h"

#include "PlatformLib/GameServerUserTransactions.h"
#include "netserver/TransactionServer.h"

#include <functional>

namespace connectiontest {
namespace usertransactiontest {

using qotest::TransactionServer;
using qotest::WireBytes;

WireBytes cat(WireBytes a, const WireBytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

class UserTransactionTest : public SignedInTest {
protected:
    // Replaces the responder, so the answer holds for later requests until the next call. Code and
    // body are captured by value because the responder runs during finish, when this call has long
    // returned.
    void answer(uint8_t code, WireBytes body) {
        transactions->SetResponder([code, body](const TransactionServer::Message& m) {
            return std::vector<WireBytes>{TransactionServer::Result(m, code, body)};
        });
    }
    // False means the limit of 500 ran out first. Finished does not mean success: bad replies and
    // the server's 66 end in this state too, so callers also check GetErrorCode.
    bool finish(const RCOReference<GameServerTransaction>& t) {
        return runUntil([&] { return t->GetState() == eProcessState::Finished; }, 500);
    }
    // Searches from the newest message back, passing over other commands, and puts the channel
    // letter in front so that one comparison covers both. Without a request the result is empty,
    // which equals none of the expected bodies.
    WireBytes lastRequestBody() const {
        auto messages = transactions->Messages();
        for (auto it = messages.rbegin(); it != messages.rend(); ++it)
            if (it->command == GSTC_Request)
                return cat(WireBytes{it->letter}, it->body);
        return {};
    }
};

// Ids from the 256th on read "late" instead of "f", so a request that carried one of them would
// show it in its bytes.
Qo::DynamicArray<Qo::String> friendIds(int n) {
    Qo::DynamicArray<Qo::String> ids;
    for (int i = 0; i < n; ++i)
        ids.add(Qo::String(i < 255 ? "f" : "late"));
    return ids;
}

TEST_F(UserTransactionTest, RequestBodiesAreByteExact) {
    signIn();
    // One character more than a length byte can state: the request is expected to carry the length
    // 255 and the first 255 characters.
    const std::string longName(256, 'n');
    // The last header byte is the friend count. Of 300 ids 255 are sent, each as a length of 1 and
    // an 'f', which makes 5 + 255 * 2 = 515 bytes with the letter.
    WireBytes friends300{'S', 6, 0, 1, 255};
    for (int i = 0; i < 255; ++i)
        friends300.insert(friends300.end(), {1, 'f'});
    auto manager = [] { return GameServer::Get()->GetTransactionManager().Get(); };
    struct Case {
        const char* what;
        // A factory rather than an object, so that each transaction is created only after its
        // answer is in place.
        std::function<GameServerTransaction*()> make;
        WireBytes body; // the server letter, then the body
    } cases[] = {
        {"set name", [] { return new GameServerSetUserName(Qo::PureString("Ada")); },
         WireBytes{'P', 9, 5, 3, 'A', 'd', 'a'}},
        {"set long name", [&] { return new GameServerSetUserName(Qo::PureString(longName.c_str())); },
         cat(WireBytes{'P', 9, 5, 255}, WireBytes(255, 'n'))},
        {"set unique id",
         [] { return new GameServerSetUserUniqueID(GSAT_GameCenter, Qo::PureString("G:7"), true); },
         WireBytes{'P', 9, 6, 1, 0, 3, 'G', ':', '7', 1}},
        {"info, common",
         [] {
             // UIDF_Common wraps the id as {"Common":"x"}, hence the length 14; UIDF_Raw below
             // sends the bare x with length 1.
             return new GameServerGetUserInfoByUniqueID(GSAT_GameCenter, Qo::PureString("x"), UIDF_Common);
         },
         WireBytes{'P', 9,   9,   1,   0,   14,  '{', '"', 'C', 'o',
                   'm', 'm', 'o', 'n', '"', ':', '"', 'x', '"', '}'}},
        {"info, raw",
         [] { return new GameServerGetUserInfoByUniqueID(GSAT_GameCenter, Qo::PureString("x"), UIDF_Raw); },
         WireBytes{'P', 9, 9, 1, 0, 1, 'x'}},
        {"profile",
         [] {
             auto* t = new GameServerProfileRequest(Qo::PureString("P"));
             // Without overflow handling the two bounds go as empty texts.
             t->CreateIntOperation(Qo::PureString("coins"), 2, -5, 7, 8, 0, true);
             // Here the bounds go out as the zero-ended texts "0" and "99", and the 1 before the
             // flag closes the entry. The flag itself leads the entry: 1 for coins, 0 for gems.
             t->CreateIntOperation(Qo::PureString("gems"), 1, 10, 0, 99, 1, false);
             return t;
         },
         WireBytes{'P', 9, 0, 1, 'P', 2,   1,   2,   'c', 'o', 'i', 'n', 's', 0,   0, '-', '5', 0, 0,
                   0,   0, 0, 1, 'g', 'e', 'm', 's', 0,   0,   '1', '0', 0,   '0', 0, '9', '9', 0, 1}},
        {"id list", [] { return new GameServerGetUserUniqueIDList(); }, WireBytes{'P', 9, 12}},
        {"no friends",
         [&] { return new GSUpdateFriendsTransaction(manager(), GSAT_GameCenter, friendIds(0)); },
         WireBytes{'S', 6, 0, 1, 0}},
        {"300 friends",
         [&] { return new GSUpdateFriendsTransaction(manager(), GSAT_GameCenter, friendIds(300)); },
         friends300},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Nine zero bytes make a whole user info reply, an eight-byte id and an empty name, and
        // the other kinds accept them as well, so one answer serves the table.
        answer(0, WireBytes{0, 0, 0, 0, 0, 0, 0, 0, 0});
        RCOReference<GameServerTransaction> t(c.make());
        ASSERT_TRUE(finish(t));
        EXPECT_EQ(t->GetErrorCode(), 0);
        EXPECT_EQ(lastRequestBody(), c.body);
    }
    // The name the server holds is the one sent.
    EXPECT_EQ(str(connection->GetUserName()), std::string(255, 'n'));
}

TEST_F(UserTransactionTest, ResultsAreReadWithinTheirBytes) {
    signIn();
    {
        // Eight bytes fill the id but leave out the name's length byte. The reply is refused as a
        // whole, so the id stays 0 although its bytes had arrived.
        answer(0, WireBytes(8, 1));
        RCOReference<GameServerGetUserInfoByUniqueID> t(
            new GameServerGetUserInfoByUniqueID(GSAT_GameCenter, Qo::PureString("x"), UIDF_Raw));
        ASSERT_TRUE(finish(t));
        EXPECT_EQ(t->GetErrorCode(), GSTransaction_BadReply);
        EXPECT_EQ(t->GetUserID(), 0u);
    }
    {
        answer(0, qotest::MessageBytes().u64(77).u8(0));
        RCOReference<GameServerGetUserInfoByUniqueID> t(
            new GameServerGetUserInfoByUniqueID(GSAT_GameCenter, Qo::PureString("x"), UIDF_Raw));
        ASSERT_TRUE(finish(t));
        EXPECT_EQ(t->GetErrorCode(), 0);
        EXPECT_EQ(t->GetUserID(), 77u);
        EXPECT_EQ(str(t->GetUserName()), "");
    }
    {
        // No account owns the id: the server's 66, no result read.
        answer(66, {});
        RCOReference<GameServerGetUserInfoByUniqueID> t(
            new GameServerGetUserInfoByUniqueID(GSAT_GameCenter, Qo::PureString("x"), UIDF_Raw));
        ASSERT_TRUE(finish(t));
        EXPECT_EQ(t->GetErrorCode(), 66);
    }
    for (uint8_t count : {1, 3}) {
        // One item answered; a count above the two requested reads nothing.
        WireBytes body{count, '-', '4', 0, '1', '2', 0, 7};
        // Behind the count stand the old value "-4" and the new value "12", both zero-ended, then
        // the status 7. No name is sent, so the item goes to coins by order of creation.
        answer(0, body);
        RCOReference<GameServerProfileRequest> t(new GameServerProfileRequest(Qo::PureString("P")));
        t->CreateIntOperation(Qo::PureString("coins"), 2, 1, 0, 0, 0, true);
        t->CreateIntOperation(Qo::PureString("gems"), 2, 1, 0, 0, 0, true);
        ASSERT_TRUE(finish(t));
        // The flag is part of the lookup: coins was created with true, so asking with false finds
        // nothing.
        auto* item = static_cast<ProfileRequestItemInt*>(t->GetProperty(Qo::PureString("coins"), true));
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(t->GetProperty(Qo::PureString("coins"), false), nullptr);
        EXPECT_EQ(t->GetErrorCode(), count == 1 ? 0 : GSTransaction_BadReply);
        EXPECT_EQ(item->GetOldValue(), count == 1 ? -4 : 0);
        EXPECT_EQ(item->GetNewValue(), count == 1 ? 12 : 0);
        EXPECT_EQ(item->GetStatus(), count == 1 ? 7 : 0);
    }
    {
        // Announces three entries but holds one whole entry and a lone byte 9. The reply counts as
        // bad, yet the entry read before the break stays in the list.
        answer(0, qotest::MessageBytes().u8(3).u8(1).text8("G:1").u8(9));
        RCOReference<GameServerGetUserUniqueIDList> t(new GameServerGetUserUniqueIDList());
        ASSERT_TRUE(finish(t));
        EXPECT_EQ(t->GetErrorCode(), GSTransaction_BadReply);
        ASSERT_EQ(t->GetList().count, 1);
        EXPECT_EQ(t->GetList()[0].m_type, GSAT_GameCenter);
        EXPECT_EQ(str(t->GetList()[0].m_id), "G:1");
    }
    {
        // Announces 5 with 25 bytes behind the count: 2 entries.
        qotest::MessageBytes m;
        // An entry takes 2 + 8 = 10 bytes, so 25 bytes hold two and leave 5 over. Unlike the id
        // list, too high a count is cut to what fits and is no error.
        m.u8(5).u16(1).u64(100).u16(2).u64(200).u8(0).u8(0).u8(0).u8(0).u8(0);
        answer(0, m);
        RCOReference<GSUpdateFriendsTransaction> t(new GSUpdateFriendsTransaction(
            GameServer::Get()->GetTransactionManager().Get(), GSAT_GameCenter, friendIds(2)));
        ASSERT_TRUE(finish(t));
        EXPECT_EQ(t->GetErrorCode(), 0);
        ASSERT_EQ(t->GetFriends().count, 2);
        EXPECT_EQ(t->GetFriends()[1].m_value, 2);
        EXPECT_EQ(t->GetFriends()[1].m_userId, 200u);
    }
}

} // namespace usertransactiontest
} // namespace connectiontest
