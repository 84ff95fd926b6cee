/*
 * Tests the client's transactions from construction to finish against a loopback transaction
 * server. A transaction sends a start, receives two ids, sends its upload chunks if it has any and
 * then its request, and takes replies until a final one; when signed in it closes with a finish
 * message. Each test scripts the server's answers, makes one or more ProbeTransactions and ticks
 * until they finish. It then compares error codes, recorded results and the messages the server
 * saw.
 */
#include "TransactionFixture.h"

#include "PlatformLib/GameServerTransaction.h"
#include "netserver/TransactionServer.h"

#include "Qo/SharedConstants.h"

namespace connectiontest {
namespace transactiontest {

using channeltest::clockSeconds;
using qotest::TransactionServer;
using qotest::WireBytes;

// Takes all unread bytes and leaves the buffer at its end. An empty rest skips the read, since an
// empty vector has no storage to read into.
WireBytes remaining(ReadBuffer& buffer) {
    WireBytes bytes(size_t(buffer.GetRemaining()));
    if (!bytes.empty())
        buffer.Read(int(bytes.size()), reinterpret_cast<char*>(bytes.data()));
    return bytes;
}

// Sends a fixed body and records every result it is given.
class ProbeTransaction : public GameServerTransaction {
public:
    // With skip set, the body of an error reply is kept from ProcessResult; with it clear, the
    // body is passed on. The error code is stored either way.
    ProbeTransaction(bool requiresSignin, bool skip = true, WireBytes body = {9, 0})
        : GameServerTransaction(GameServer::Get()->GetTransactionManager(), 'P', Qo::PureString("Probe"), 0,
                                requiresSignin, skip),
          m_body(std::move(body)) {}

    RCOReference<WriteBuffer> CreateRequest() override {
        // The size given here is that of the body alone. The command, the ids and the letter come
        // before it in the message.
        RCOReference<WriteBuffer> buffer =
            CreateSpecSendBuffer(GSTC_Request, m_serverLetter, int(m_body.size()));
        buffer->Write(int(m_body.size()), reinterpret_cast<const char*>(m_body.data()));
        return buffer;
    }
    void ProcessResult(ReadBuffer& buffer) override { results.push_back(remaining(buffer)); }
    // Read from the fake clock, so tests can measure timeouts and grace periods; it stays at -1
    // until the transaction finishes.
    void OnFinished() override { finishedAt = clockSeconds(); }

    // The upload a test-only subclass of the real game would fill.
    void Upload(const WireBytes& data) {
        // Has to be filled before the ticks that carry the transaction past its start, since the
        // chunks go out ahead of the request.
        SetUploadData(DataBuffer::Copy(reinterpret_cast<const char*>(data.data()), int(data.size())));
    }

    std::vector<WireBytes> results;
    double finishedAt = -1;

private:
    WireBytes m_body;
};

class TransactionTest : public SignedInTest {
protected:
    // Constructing a transaction with the manager is enough to get it going; the ticks do the
    // rest. The returned reference lets a test read the results after the manager has let go of
    // it.
    RCOReference<ProbeTransaction> make(bool requiresSignin = true, bool skip = true,
                                        WireBytes body = {9, 0}) {
        return RCOReference<ProbeTransaction>(new ProbeTransaction(requiresSignin, skip, std::move(body)));
    }

    static bool done(const RCOReference<ProbeTransaction>& t) {
        return t->GetState() == eProcessState::Finished;
    }
    // The defaults allow 5 s of fake time: more than the 2 s grace, less than the 30 s timeout.
    // Tests of the timeout need longer steps.
    bool finish(const RCOReference<ProbeTransaction>& t, int maxTicks = 500, double dt = 0.01) {
        return runUntil([&] { return done(t); }, maxTicks, dt);
    }
    // Leaves out starts, upload chunks and finish messages. Requests of earlier transactions stay
    // in the list, so loops compare counts.
    std::vector<TransactionServer::Message> requests() const {
        std::vector<TransactionServer::Message> out;
        for (const auto& m : transactions->Messages())
            if (m.command == GSTC_Request)
                out.push_back(m);
        return out;
    }
};

TEST_F(TransactionTest, StartRequestAndFinishAreByteExact) {
    signIn();
    // Each byte of the two ids differs, so a wrong byte order or swapped ids would show in the
    // comparison.
    transactions->ChooseIds({{0x0102030405060708ull, 0x1112131415161718ull}});
    transactions->SetResponder([](const TransactionServer::Message& m) {
        return std::vector<WireBytes>{TransactionServer::Result(m, 0, {5, 6})};
    });
    auto t = make(true, true, {9, 5, 0xab});
    ASSERT_TRUE(finish(t));
    EXPECT_EQ(t->GetErrorCode(), 0);
    EXPECT_EQ(t->results, (std::vector<WireBytes>{{5, 6}}));
    // The transaction counts as finished before its finish message has reached the server; these
    // ticks deliver it.
    for (int i = 0; i < 5; ++i)
        tick(0.01);
    auto messages = transactions->Messages();
    ASSERT_EQ(messages.size(), 3u);
    const WireBytes ids = {1, 2, 3, 4, 5, 6, 7, 8, 0x11, 0x12, 0x13, 0x14, 0x15, 0x16, 0x17, 0x18};
    auto with = [&](uint8_t command, WireBytes tail) {
        WireBytes b{'T', command};
        // Both ids go big-endian, the first one in front, and the transaction's letter follows
        // them.
        b.insert(b.end(), ids.begin(), ids.end());
        b.push_back('P');
        b.insert(b.end(), tail.begin(), tail.end());
        return b;
    };
    // No ids exist yet at the start, so eight zero bytes follow the command.
    EXPECT_EQ(messages[0].raw, (WireBytes{'T', 0, 0, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(messages[1].raw, with(1, {9, 5, 0xab}));
    EXPECT_EQ(messages[2].raw, with(2, {}));
    EXPECT_EQ(GameServer::Get()->GetTransactionManager()->GetOpenCount(), 0);
}

TEST_F(TransactionTest, StartRepliesDecideWhetherTheRequestGoes) {
    signIn();
    struct Case {
        std::optional<WireBytes> start;
        int error;
        bool requested;
    } cases[] = {
        // 16 bytes and no accepted byte: accepted.
        {TransactionServer::StartReply(5, 6, std::nullopt), 0, true},
        {TransactionServer::StartReply(5, 6, uint8_t(7)), 0, true},
        {TransactionServer::StartReply(5, 6, uint8_t(0)), GSTransaction_Declined, false},
        {WireBytes{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14}, GSTransaction_BadReply, false},
    };
    for (const Case& c : cases) {
        size_t before = requests().size();
        transactions->ScriptStart(c.start);
        auto t = make();
        ASSERT_TRUE(finish(t));
        EXPECT_EQ(t->GetErrorCode(), c.error);
        EXPECT_EQ(requests().size() - before, c.requested ? 1u : 0u);
    }
}

TEST_F(TransactionTest, SilenceTimesOutAndASecondTransactionWaitsForTheFirstStart) {
    signIn();
    // Leaves one start unanswered. The start of the third transaction below is answered as usual.
    transactions->ScriptStart(std::nullopt);
    auto first = make();
    auto second = make();
    tick(0.01);
    EXPECT_EQ(second->GetTransactionState(), eGameServerTransactionState::Initialize);
    // 400 ticks of 0.1 s are 40 s, enough to pass the 30 s limit.
    ASSERT_TRUE(runUntil([&] { return done(first); }, 400, 0.1));
    EXPECT_EQ(first->GetErrorCode(), GSTransaction_TimedOut);
    EXPECT_GE(first->finishedAt, 30.0);
    // The second never left Initialize: only one start went out.
    ASSERT_TRUE(runUntil([&] { return done(second); }, 400, 0.1));
    EXPECT_EQ(second->GetErrorCode(), GSTransaction_TimedOut);
    // A single start and nothing else: the second transaction ran out of time while it was still
    // waiting its turn.
    EXPECT_EQ(transactions->Commands(), std::vector<uint8_t>{0});

    // Silence after the request: 13 at 30 s from the last reply.
    transactions->SetResponder([](const TransactionServer::Message&) { return std::vector<WireBytes>{}; });
    auto third = make();
    ASSERT_TRUE(runUntil([&] { return !requests().empty(); }, 100));
    double sent = clockSeconds();
    ASSERT_TRUE(runUntil([&] { return done(third); }, 400, 0.1));
    EXPECT_EQ(third->GetErrorCode(), GSTransaction_TimedOut);
    // The start's reply comes just before the request, so the time is taken from when the request
    // is seen; 0.3 s covers that gap and the 0.1 s ticks.
    EXPECT_NEAR(third->finishedAt - sent, 30.0, 0.3);
}

TEST_F(TransactionTest, ReadinessFollowsTheConnectionState) {
    enum Setup { Idle, Handshaking, SigninSilent, NoCredentials };
    struct Case {
        // Among the failing cases, a connection still on its way (Connecting, SigningIn) fails the
        // transaction at once, while one at rest (Disconnected, Connected) gets the 2 s grace
        // first.
        Setup setup;
        eGameServerConnectionState state;
        bool requiresSignin;
        int error; // -1: it starts
        bool graced;
    } cases[] = {
        {SigninSilent, SigningIn, false, -1, false},
        {Handshaking, Connecting, false, GSTransaction_NotConnected, false},
        {Idle, Disconnected, false, GSTransaction_NotConnected, true},
        {Handshaking, Connecting, true, GSTransaction_NotSignedIn, false},
        {SigninSilent, SigningIn, true, GSTransaction_NotSignedIn, false},
        {Idle, Disconnected, true, GSTransaction_NotSignedIn, true},
        {NoCredentials, Connected, true, GSTransaction_NotSignedIn, true},
    };
    for (const Case& c : cases) {
        // Joins both values in one number: the last digit is 1 if a sign-in is required, and the
        // digits before it are the state.
        SCOPED_TRACE(int(c.state) * 10 + c.requiresSignin);
        // Starts each case on a fresh fixture. The framework's own SetUp and TearDown still pair
        // up with these two around the loop.
        TearDown();
        SetUp();
        if (c.setup == Handshaking) {
            qotest::LoopbackServerOptions options;
            options.type = 3;
            options.echo = false;
            // The handshake does not complete, which keeps the client in Connecting for the whole
            // case.
            options.endlessHandshake = true;
            startServer(std::move(options));
            connectPlain();
        } else if (c.setup != Idle) {
            startControl();
            transactions = std::make_unique<TransactionServer>(*server);
            if (c.setup == SigninSilent) {
                // No answer to the sign-in keeps the client in SigningIn.
                control->Script(ControlServer::Signin, std::nullopt);
                GameServerConnectionParams p = params(GSAT_DeviceID, "device-1");
                connection->Connect(p);
            } else {
                connectPlain();
            }
            ASSERT_TRUE(reach(c.state));
        }
        // Covers the idle and handshaking setups too, which do not go through reach.
        ASSERT_TRUE(stateIs(c.state));
        double made = clockSeconds();
        auto t = make(c.requiresSignin);
        if (c.error < 0) {
            // A start message at the server proves that the transaction was let through; its
            // further course does not matter here.
            ASSERT_TRUE(runUntil([&] { return !transactions->Messages().empty(); }, 50));
            EXPECT_FALSE(done(t));
            continue;
        }
        ASSERT_TRUE(finish(t, 100, 0.1));
        EXPECT_EQ(t->GetErrorCode(), c.error);
        if (c.graced)
            EXPECT_NEAR(t->finishedAt - made, 2.0, 0.25);
        else
            EXPECT_LT(t->finishedAt - made, 0.25);
    }
}

TEST_F(TransactionTest, ALinkLostMidwayFailsAtTheNextTick) {
    signIn();
    // The request stays unanswered, so the transaction is still open when the link goes.
    transactions->SetResponder([](const TransactionServer::Message&) { return std::vector<WireBytes>{}; });
    auto t = make();
    ASSERT_TRUE(runUntil([&] { return !requests().empty(); }, 100));
    server->Close(0);
    ASSERT_TRUE(runUntil([&] { return !stateIs(SignedIn); }, 500));
    tick(0.01);
    tick(0.01);
    EXPECT_TRUE(done(t));
    // This transaction requires a sign-in, so the loss is reported as NotSignedIn and not as
    // NotConnected.
    EXPECT_EQ(t->GetErrorCode(), GSTransaction_NotSignedIn);
}

TEST_F(TransactionTest, RepliesAndStreamsReachTheResult) {
    signIn();
    // Every chunk repeats the total size of the stream ahead of its own length and bytes.
    auto chunk = [](uint32_t total, uint16_t length, WireBytes bytes) {
        qotest::MessageBytes m;
        m.u32(total).u16(length);
        m.bytes.insert(m.bytes.end(), bytes.begin(), bytes.end());
        return WireBytes(m);
    };
    struct Case {
        const char* what;
        // Pairs of result code and body: 23 announces more replies, 26 carries a chunk, 0 ends the
        // transaction and 66 stands for an error.
        std::vector<std::pair<uint8_t, WireBytes>> replies;
        bool skip;
        int error;
        std::vector<WireBytes> results;
    } cases[] = {
        {"more then final", {{23, {1}}, {0, {2}}}, true, 0, {{1}, {2}}},
        {"stream then final",
         {{26, chunk(5, 2, {1, 2})}, {26, chunk(5, 3, {3, 4, 5})}, {0, {9, 9}}},
         true,
         0,
         {{1, 2, 3, 4, 5}}},
        // A chunk naming another total, or one past the free space, is ignored: the stream
        // stays incomplete and the final body is what counts.
        {"total unlike the buffer's",
         {{26, chunk(4, 2, {1, 2})}, {26, chunk(5, 2, {3, 4})}, {26, chunk(4, 2, {3, 4})}, {0, {7}}},
         true,
         0,
         {{1, 2, 3, 4}}},
        // Incomplete at the final reply with the skip flag clear: the final body goes through.
        {"chunk over free space",
         {{26, chunk(3, 2, {1, 2})}, {26, chunk(3, 2, {3, 4})}, {0, {7}}},
         false,
         0,
         {{7}}},
        {"total above the limit",
         {{26, chunk(uint32_t(Qo::Constants::gameServerStreamLimit) + 1, 1, {1})}, {0, {7}}},
         true,
         GSTransaction_BadReply,
         {}},
        {"error skipped", {{66, {1}}}, true, 66, {}},
        {"error given", {{66, {1}}}, false, 66, {{1}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto replies = c.replies;
        // Captures a copy, because the server keeps the responder after this turn of the loop has
        // ended.
        transactions->SetResponder([replies](const TransactionServer::Message& m) {
            std::vector<WireBytes> out;
            for (const auto& r : replies)
                out.push_back(TransactionServer::Result(m, r.first, r.second));
            return out;
        });
        auto t = make(true, c.skip);
        ASSERT_TRUE(finish(t));
        EXPECT_EQ(t->GetErrorCode(), c.error);
        EXPECT_EQ(t->results, c.results);
        // Picks the cases whose stream was completed, the ones with a single result of several
        // bytes; the buffer must be gone by then.
        if (c.results.size() == 1 && c.results[0].size() > 1) {
            EXPECT_FALSE(t->HasStreamBuffer());
        }
    }
}

TEST_F(TransactionTest, RepliesAreRoutedByBothIds) {
    signIn();
    // Both transactions get the same first id, so just the second tells them apart.
    transactions->ChooseIds({{50, 1}, {50, 2}});
    transactions->SetResponder([](const TransactionServer::Message&) { return std::vector<WireBytes>{}; });
    auto a = make();
    auto b = make();
    ASSERT_TRUE(runUntil([&] { return requests().size() == 2; }, 200));
    PPtr<GameServerTransactionManager> manager = GameServer::Get()->GetTransactionManager();
    // (50, 2) matches b, but the first listed with id 50 is a: dropped.
    transactions->Push(TransactionServer::Result(50, 2, 0, {1}));
    // Kinds other than 0 and 1 are dropped; a request reply of 16 bytes sets the manager's 4.
    transactions->Push(WireBytes{2, 0, 0, 0, 0, 0, 0, 0, 50, 0, 0, 0, 0, 0, 0, 0, 1, 0});
    transactions->Push(WireBytes{1, 0, 0, 0, 0, 0, 0, 0, 50, 0, 0, 0, 0, 0, 0, 0, 1});
    // Enough ticks for the pushed replies to arrive and be dropped without touching either
    // transaction.
    for (int i = 0; i < 20; ++i)
        tick(0.01);
    EXPECT_FALSE(done(a));
    EXPECT_FALSE(done(b));
    // A reply cut before its code is recorded on the manager, and a and b stay open.
    EXPECT_EQ(manager->GetErrorCode(), GSTransaction_BadReply);
    transactions->Push(TransactionServer::Result(50, 1, 0, {3}));
    ASSERT_TRUE(finish(a));
    EXPECT_EQ(a->results, (std::vector<WireBytes>{{3}}));
    // With a gone, b is the first listed.
    transactions->Push(TransactionServer::Result(50, 2, 0, {4}));
    ASSERT_TRUE(finish(b));
    EXPECT_EQ(b->results, (std::vector<WireBytes>{{4}}));
}

TEST_F(TransactionTest, NoFinishMessageUnlessSignedIn) {
    startControl();
    transactions = std::make_unique<TransactionServer>(*server);
    connectPlain();
    ASSERT_TRUE(reach(Connected));
    auto t = make(false);
    ASSERT_TRUE(finish(t));
    EXPECT_EQ(t->GetErrorCode(), 0);
    for (int i = 0; i < 5; ++i)
        tick(0.01);
    // A start and a request, but no finish message (2), although the transaction ended without
    // error.
    EXPECT_EQ(transactions->Commands(), (std::vector<uint8_t>{0, 1}));
}

TEST_F(TransactionTest, UploadGoesInChunksEachAnsweredBeforeTheRequest) {
    signIn();
    WireBytes data = channeltest::patternedBytes(150000, 3);
    transactions->SetResponder([](const TransactionServer::Message& m) {
        return std::vector<WireBytes>{
            TransactionServer::Result(m, m.command == GSTC_UploadChunk ? 5 : 0, {8})};
    });
    // The skip flag is clear because the chunks are answered with code 5, whose body would
    // otherwise not be recorded.
    auto t = make(true, false);
    t->Upload(data);
    ASSERT_TRUE(finish(t, 2000));
    EXPECT_EQ(t->GetErrorCode(), 0);
    // Each chunk's reply (code 5, skip flag clear) reached the result, then the request's.
    EXPECT_EQ(t->results, (std::vector<WireBytes>{{8}, {8}, {8}, {8}}));
    auto messages = transactions->Messages();
    // A start, three chunks and the request; the finish message may have arrived as well.
    ASSERT_GE(messages.size(), 5u);
    WireBytes joined;
    // 150,000 bytes go as two full chunks of 65,000 and a rest of 20,000. A full chunk's length
    // still fits the 16-bit field.
    const size_t lengths[] = {65000, 65000, 20000};
    for (int i = 0; i < 3; ++i) {
        // Index 0 is the start, so chunk i is message i + 1.
        const auto& m = messages[size_t(i) + 1];
        EXPECT_EQ(m.command, GSTC_UploadChunk);
        ASSERT_EQ(m.body.size(), 6 + lengths[i]);
        // Six bytes precede the data: the total in four and this chunk's length in two.
        EXPECT_EQ(WireBytes(m.body.begin(), m.body.begin() + 6),
                  WireBytes(qotest::MessageBytes().u32(150000).u16(uint16_t(lengths[i]))));
        joined.insert(joined.end(), m.body.begin() + 6, m.body.end());
    }
    EXPECT_EQ(joined, data);
    EXPECT_EQ(messages[4].command, GSTC_Request);
}

} // namespace transactiontest
} // namespace connectiontest
