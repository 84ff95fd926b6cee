// Far links: receivers naming a sender each fire "Receive" when the sender is called.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ZIvozo/Common/Core/DataBufferIOHandler.h"
#include "ZIvozo/Common/Core/GLUtils.h"
#include "ZIvozo/Common/LogicControl/AssertBox.h"
#include "ZIvozo/Common/LogicControl/FarLink.h"
#include "ZIvozo/Common/LogicControl/ReportBox.h"
#include "glcore/support/DescriptorVocabulary.h"
#include "glcore/support/FixtureClasses.h"
#include "glcore/support/HexBytes.h"
#include "glcore/support/LogicHarness.h"
#include "glcore/support/SaveHarness.h"
#include "glcore/support/SnippetLoader.h"
#include "writers/LogicBinWriter.h"

namespace {

using gltest::HarnessProbe;
using gltest::TestEngine;

// The probe log is reached through a static accessor, so entries of one test would leak into the
// next; it is emptied both before and after the body. The engine is a plain member, and GoogleTest
// builds a new fixture for each test, so no objects carry over.
class FarLinkTest : public ::testing::Test {
protected:
    void SetUp() override { HarnessProbe::Log().clear(); }
    void TearDown() override { HarnessProbe::Log().clear(); }

    TestEngine engine;
};

TEST_F(FarLinkTest, DescriptorsPinTheVocabulary) {
    gltest::ClassVocabulary sendBase;
    sendBase.name = "FarSendBase";
    EXPECT_TRUE(gltest::MatchesVocabulary(*FarSendBase::GetDescStatic(), sendBase));
    gltest::ClassVocabulary receiverBase;
    receiverBase.name = "FarReceiverBase";
    EXPECT_TRUE(gltest::MatchesVocabulary(*FarReceiverBase::GetDescStatic(), receiverBase));

    struct Case {
        GLTargetDesc* sender;
        GLTargetDesc* receiver;
        std::string type;
        std::string suffix;
        // Expected flags of the receiver's "Sender" property. FLOAT is the one row with 2, and the
        // save tests further down find that a FLOAT receiver writes its sender while an INT
        // receiver does not.
        int senderFlags;
    };
    const Case cases[] = {
        {FarSendVOID::GetDescStatic(), FarReceiverVOID::GetDescStatic(), "void", "VOID", 0},
        {FarSendBOOL::GetDescStatic(), FarReceiverBOOL::GetDescStatic(), "bool", "BOOL", 0},
        {FarSendINT::GetDescStatic(), FarReceiverINT::GetDescStatic(), "Qo::s64", "INT", 0},
        {FarSendFLOAT::GetDescStatic(), FarReceiverFLOAT::GetDescStatic(), "float", "FLOAT", 2},
        {FarSendSTRING::GetDescStatic(), FarReceiverSTRING::GetDescStatic(), "GLUcs2", "STRING", 0},
    };
    for (const Case& c : cases) {
        // Names are put together from the suffix: with "INT" the sender must be called
        // "FarSendINT" and offer one slot "Send" taking "Qo::s64", and the receiver mirrors it
        // with one signal "Receive" of the same type.
        gltest::ClassVocabulary sender;
        sender.name = "FarSend" + c.suffix;
        sender.slots = {{"Send", c.type}};
        EXPECT_TRUE(gltest::MatchesVocabulary(*c.sender, sender));
        EXPECT_TRUE(GLTarget::IsInstanceOf(c.sender, GLStr::Ref("FarSendBase")));

        gltest::ClassVocabulary receiver;
        receiver.name = "FarReceiver" + c.suffix;
        receiver.properties = {{"Sender", "FarSend" + c.suffix, c.senderFlags}};
        receiver.signals = {{"Receive", c.type}};
        EXPECT_TRUE(gltest::MatchesVocabulary(*c.receiver, receiver));
        EXPECT_TRUE(GLTarget::IsInstanceOf(c.receiver, GLStr::Ref("FarReceiverBase")));
        // The definition text must name the sender class of the same type, for example
        // "ObjectSelector(FarSendINT,True)" for the INT receiver.
        EXPECT_EQ(gltest::Text(c.receiver->properties[0].provider->GetDefinition(0)),
                  "ObjectSelector(FarSend" + c.suffix + ",True)");
    }
    EXPECT_EQ(FarReceiverINT::SignalReceiveIndex(), 0);
}

// R1, R2, R3 name S, Q names S2, "none" names nothing; each receiver reports to its probe.
class FarLinkSnippetTest : public FarLinkTest {
protected:
    // Overriding hides the base SetUp, so it is called by hand to empty the log. The object order
    // is deliberate input: R1 comes before the sender it names and R2 and R3 come after it, so
    // links have to work in both directions. Q and "none" sit between R2 and R3 without belonging
    // to S.
    void SetUp() override {
        FarLinkTest::SetUp();
        gltest::Snippet snippet({"FarReceiverINT", "FarSendINT", "HarnessProbe"});
        snippet.Object("R1", "FarReceiverINT")
            .Object("S", "FarSendINT")
            .Object("S2", "FarSendINT")
            .Object("R2", "FarReceiverINT")
            .Object("Q", "FarReceiverINT")
            .Object("none", "FarReceiverINT")
            .Object("R3", "FarReceiverINT")
            .Object("idle", "FarSendINT")
            .Object("p1", "HarnessProbe")
            .Object("p2", "HarnessProbe")
            .Object("p3", "HarnessProbe")
            .Object("q", "HarnessProbe")
            .Property("R1", "Sender", "S")
            .Property("R2", "Sender", "S")
            .Property("R3", "Sender", "S")
            .Property("Q", "Sender", "S2")
            .Connect("R1", "Receive", "p1", "Qo::s64")
            .Connect("R2", "Receive", "p2", "Qo::s64")
            .Connect("R3", "Receive", "p3", "Qo::s64")
            .Connect("Q", "Receive", "q", "Qo::s64")
            .Connect("none", "Receive", "q", "Qo::s64");
        // A fatal failure here leaves SetUp before the two pointers are set, and GoogleTest then
        // skips the test body, so the tests may use them without a null check.
        ASSERT_EQ(gltest::LoadSnippet(engine, snippet), 0);
        sender = gltest::Find<FarSendINT>(engine, "S");
        other = gltest::Find<FarSendINT>(engine, "S2");
    }

    FarSendINT* sender = nullptr;
    FarSendINT* other = nullptr;
};

// The log holds one "probe.slot=value" line per signal. Since R1, R2 and R3 were created in that
// order and report to p1, p2 and p3, the line order shows the order of the sender's list.
TEST_F(FarLinkSnippetTest, ReceiversHearTheirSenderInCreationOrder) {
    ASSERT_EQ(sender->GetReceiverCount(), 3);
    sender->OnSend(5);
    EXPECT_EQ(HarnessProbe::LogLines(),
              (std::vector<std::string>{"p1.Qo::s64=5", "p2.Qo::s64=5", "p3.Qo::s64=5"}));
}

// Q alone names S2, so the value 6 may show up at probe q and nowhere else, although both senders
// and all the receivers share one value type.
TEST_F(FarLinkSnippetTest, TwoSendersOfOneTypeStayApart) {
    other->OnSend(6);
    EXPECT_EQ(HarnessProbe::LogLines(), (std::vector<std::string>{"q.Qo::s64=6"}));
}

// "none" is wired to probe q like Q is, so a stray signal from it would leave a line in the log.
// The log is checked before any linked sender is called.
TEST_F(FarLinkSnippetTest, ReceiverWithoutSenderAndSenderWithoutReceiversDoNothing) {
    auto* none = gltest::Find<FarReceiverINT>(engine, "none");
    EXPECT_EQ(*none->GetSender(), nullptr);
    gltest::Find<FarSendINT>(engine, "idle")->OnSend(1);
    EXPECT_TRUE(HarnessProbe::Log().empty());
    // Three receivers of S plus Q on S2 make 4; a fifth would mean that "none" had been entered in
    // one of the lists.
    EXPECT_EQ(sender->GetReceiverCount() + other->GetReceiverCount(), 4);
}

TEST_F(FarLinkSnippetTest, SendFromAReceiverHandlerReachesEveryReceiverFirst) {
    bool nested = false;
    // The inner send runs to its end inside R1's signal, before the outer loop moves on to R2.
    // That is why 7 reaches all three probes between p1's 5 and p2's 5. The flag is needed because
    // p1 also hears the 7 and would otherwise send again without end.
    gltest::Find<HarnessProbe>(engine, "p1")->reactions["Qo::s64"] = [&](HarnessProbe&, const void*) {
        if (nested)
            return;
        nested = true;
        sender->OnSend(7);
    };
    sender->OnSend(5);
    EXPECT_EQ(HarnessProbe::LogLines(),
              (std::vector<std::string>{"p1.Qo::s64=5", "p1.Qo::s64=7", "p2.Qo::s64=7", "p3.Qo::s64=7",
                                        "p2.Qo::s64=5", "p3.Qo::s64=5"}));
}

// The count is read again at every step: a receiver added during a send is served by it.
TEST_F(FarLinkSnippetTest, ReceiverAddedDuringASendIsServedInThatSend) {
    auto* q = gltest::Find<FarReceiverINT>(engine, "Q");
    bool added = false;
    gltest::Find<HarnessProbe>(engine, "p3")->reactions["Qo::s64"] = [&](HarnessProbe&, const void*) {
        if (added)
            return;
        added = true;
        // At this point the loop is serving R3, the third of three. Adding Q makes the count 4, so
        // one more step follows and Q passes the same value 4 on to probe q.
        sender->AddReceiver(q);
    };
    sender->OnSend(4);
    EXPECT_EQ(HarnessProbe::LogLines(),
              (std::vector<std::string>{"p1.Qo::s64=4", "p2.Qo::s64=4", "p3.Qo::s64=4", "q.Qo::s64=4"}));
}

TEST_F(FarLinkSnippetTest, ResetAndLoadLeaveTheReceiverListsAlone) {
    const std::vector<unsigned char> bytes = gltest::SaveEngine(engine);
    // Senders and INT receivers save nothing of their own.
    EXPECT_EQ(bytes.size(), 36u);
    // Reset and load run on an engine that is already linked. If either entered the receivers
    // again the count would be 6 and the send below would log six lines; if either emptied the
    // lists there would be none.
    engine.Reset();
    ASSERT_TRUE(gltest::LoadEngine(engine, bytes));
    EXPECT_EQ(sender->GetReceiverCount(), 3);
    sender->OnSend(2);
    EXPECT_EQ(HarnessProbe::Log().size(), 3u);
}

TEST_F(FarLinkTest, StringSendCopiesTheTextOnceForAllReceivers) {
    auto* s = engine.Make<FarSendSTRING>("S");
    auto* r1 = engine.Make<FarReceiverSTRING>("R1");
    auto* r2 = engine.Make<FarReceiverSTRING>("R2");
    auto* probe = engine.Make<HarnessProbe>("p");
    // The senders have to be set before Initialize, because that is when a receiver enters itself
    // in its sender's list.
    r1->SetSender(s);
    r2->SetSender(s);
    ASSERT_TRUE(GLTarget::Connect(r1, GLStr::Ref("Receive"), probe, GLStr::Ref("GLUcs2"), 0));
    ASSERT_TRUE(GLTarget::Connect(r2, GLStr::Ref("Receive"), probe, GLStr::Ref("GLUcs2"), 1));
    engine.Initialize();
    std::vector<int> modes;
    // The mode is read inside the reaction, while the signal is being delivered. The pointers kept
    // in the log are later compared as addresses and not followed.
    probe->reactions["GLUcs2"] = [&](HarnessProbe&, const void* p) {
        modes.push_back(static_cast<const GLUcs2*>(p)->GetMode());
    };

    GLUcs2 text;
    text.Set("far");
    s->OnSend(text);

    const auto& log = HarnessProbe::Log();
    ASSERT_EQ(HarnessProbe::LogLines(), (std::vector<std::string>{"p.GLUcs2=far", "p.GLUcs2=far"}));
    // Equal addresses for both signals mean that one copy served both receivers, and an address
    // other than that of the local text means that it was a copy at all. The owned mode fits this:
    // the copy holds its own characters.
    EXPECT_EQ(log[0].pointer, log[1].pointer);
    EXPECT_NE(log[0].pointer, &text);
    EXPECT_EQ(modes, (std::vector<int>{GLUcs2::Mode_Owned, GLUcs2::Mode_Owned}));
}

TEST_F(FarLinkTest, VoidReceiversGetAZeroedSixtyFourBitValue) {
    auto* s = engine.Make<FarSendVOID>("S");
    auto* r = engine.Make<FarReceiverVOID>("R");
    auto* probe = engine.Make<HarnessProbe>("p");
    r->SetSender(s);
    ASSERT_TRUE(GLTarget::Connect(r, GLStr::Ref("Receive"), probe, GLStr::Ref("void"), 0));
    engine.Initialize();
    // Starts at -1 so that a reaction that did not run cannot be mistaken for the expected 0.
    long long seen = -1;
    // Reads all eight bytes (the sanitizer catches a narrower value).
    probe->reactions["void"] = [&](HarnessProbe&, const void* p) {
        seen = *static_cast<const long long*>(p);
    };

    // The slot is given a value with bits set in both 32-bit halves. Seeing 0 at the probe shows
    // that the incoming value is not forwarded.
    s->SlotHandlerSend(0x123456789LL);

    EXPECT_EQ(seen, 0);
    EXPECT_EQ(HarnessProbe::Log().size(), 1u);
}

TEST_F(FarLinkTest, SenderOfAnotherTypeIsNoneAtEveryDebugVersion) {
    for (int debugVersion : {0, 1, 2}) {
        SCOPED_TRACE(debugVersion);
        // A separate engine is built for each pass, because the debug version is a constructor
        // argument; the fixture's own engine stays unused here.
        TestEngine strict(20, debugVersion);
        gltest::Snippet snippet({"FarReceiverINT", "FarSendFLOAT"});
        snippet.Object("R", "FarReceiverINT").Object("F", "FarSendFLOAT").Property("R", "Sender", "F");
        // The load result is not examined. What counts is the state afterwards: R ends without a
        // sender and F's list stays empty, whatever the debug version.
        gltest::LoadSnippet(strict, snippet);
        EXPECT_EQ(*gltest::Find<FarReceiverINT>(strict, "R")->GetSender(), nullptr);
        EXPECT_EQ(gltest::Find<FarSendFLOAT>(strict, "F")->GetReceiverCount(), 0);
    }
}

TEST_F(FarLinkTest, BareBasesAndAssertBoxBaseCanBeCreatedAndDoNothing) {
    gltest::Snippet snippet({"FarSendBase", "FarReceiverBase", "AssertBoxBase"});
    snippet.Object("s", "FarSendBase").Object("r", "FarReceiverBase").Object("a", "AssertBoxBase");
    ASSERT_EQ(gltest::LoadSnippet(engine, snippet), 0);
    auto* s = gltest::Find<FarSendBase>(engine, "s");
    ASSERT_NE(s, nullptr);
    ASSERT_NE(gltest::Find<FarReceiverBase>(engine, "r"), nullptr);
    ASSERT_NE(gltest::Find<AssertBoxBase>(engine, "a"), nullptr);
    EXPECT_EQ(s->GetReceiverCount(), 0);
    // The far-link bases save nothing; the assert box one bitmap byte for its empty text.
    EXPECT_EQ(gltest::ToHex(gltest::SaveEngine(engine)).substr(36 * 3), "00");
}

// Binary logic files name the sender and the box by object index; 0xFFFF, an index past the
// objects or an object of another class is none.
TEST_F(FarLinkTest, BinaryLogicFileLinksByObjectIndex) {
    qotest::LogicBinWriter w;
    w.Name("Table");
    // Indexes follow the order of writing: S is 0, R is 1, "none" is 2, "past" is 3 and "wrong" is
    // 4. The BeginProperties calls, the property values and the GetObject calls below all depend
    // on it.
    w.Object("FarSendFLOAT", "S");
    w.Object("FarReceiverFLOAT", "R");
    w.Object("FarReceiverFLOAT", "none");
    w.Object("FarReceiverFLOAT", "past");
    w.Object("ReporterFLOAT", "wrong");
    w.EndObjects();
    w.BeginProperties(1);
    w.PropertyObject("Sender", 0);
    w.EndObjectProperties();
    w.BeginProperties(2);
    w.PropertyObject("Sender", 0xFFFF);
    w.EndObjectProperties();
    w.BeginProperties(3);
    // There are five objects, so 99 lies past the end.
    w.PropertyObject("Sender", 99);
    w.EndObjectProperties();
    w.BeginProperties(4);
    // Index 0 exists but is a FarSendFLOAT, not a box, so the reporter must end up with none.
    w.PropertyObject("ReportBox", 0);
    w.EndObjectProperties();
    w.EndProperties();
    w.EndConnections();
    ASSERT_TRUE(gltest::ParseBinary(engine, w.bytes));
    engine.Initialize();

    // The casts are unchecked and rely on the order in which the objects were written; reordering
    // them means changing these indexes too.
    auto* sender = static_cast<FarSendFLOAT*>(engine.GetObject(0));
    EXPECT_EQ(*static_cast<FarReceiverFLOAT*>(engine.GetObject(1))->GetSender(), sender);
    EXPECT_EQ(*static_cast<FarReceiverFLOAT*>(engine.GetObject(2))->GetSender(), nullptr);
    EXPECT_EQ(*static_cast<FarReceiverFLOAT*>(engine.GetObject(3))->GetSender(), nullptr);
    EXPECT_EQ(*static_cast<ReporterFLOAT*>(engine.GetObject(4))->GetReportBox(), nullptr);
    ASSERT_EQ(sender->GetReceiverCount(), 1);
    EXPECT_EQ(sender->GetReceiver(0), engine.GetObject(1));
}

// ---- the FLOAT receiver saves its sender -------------------------------------------------------

class FarFloatSaveTest : public FarLinkTest {
protected:
    void SetUp() override {
        FarLinkTest::SetUp();
        // Takes index 0 so that S gets index 1. A saved 1 can be told from a zeroed field and
        // shows its byte order, which 0 could not.
        engine.Make<FarSendFLOAT>("unused");
        sender = engine.Make<FarSendFLOAT>("S");
        receiver = engine.Make<FarReceiverFLOAT>("R");
        intReceiver = engine.Make<FarReceiverINT>("I");
        intSender = engine.Make<FarSendINT>("SI");
        receiver->SetSender(sender);
        intReceiver->SetSender(intSender);
        engine.Initialize();
    }

    FarSendFLOAT* sender = nullptr;
    FarReceiverFLOAT* receiver = nullptr;
    FarReceiverINT* intReceiver = nullptr;
    FarSendINT* intSender = nullptr;
};

TEST_F(FarFloatSaveTest, SenderIndexIsSavedInTheHandlersByteOrder) {
    struct Case {
        unsigned byteOrder;
        const char* record;
    };
    // The first byte is the bitmap with its one property marked, followed by the 16-bit index 1:
    // "01 00" in native order and "00 01" when reversed.
    const Case cases[] = {{GLConstants::byteOrderNative, "01 01 00"},
                          {GLConstants::byteOrderReversed, "01 00 01"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.byteOrder);
        const std::vector<unsigned char> bytes = gltest::SaveEngine(engine, c.byteOrder);
        ASSERT_EQ(bytes.size(), 36u + 3u);
        // Sender 1's index follows the bitmap; the INT receiver and the senders add nothing.
        EXPECT_EQ(gltest::ToHex(std::vector<unsigned char>(bytes.begin() + 36, bytes.end())), c.record);

        // Clearing the pointer first makes sure that the value found after the load came from the
        // saved bytes. The count stays 1 because neither SetSender nor the load touches the
        // sender's list.
        receiver->SetSender(nullptr);
        ASSERT_TRUE(gltest::LoadEngine(engine, bytes, true, c.byteOrder));
        EXPECT_EQ(*receiver->GetSender(), sender);
        EXPECT_EQ(sender->GetReceiverCount(), 1);
    }
}

TEST_F(FarFloatSaveTest, NoSenderSavesAnEmptyBitmapAndLoadsAsNone) {
    receiver->SetSender(nullptr);
    const std::vector<unsigned char> bytes = gltest::SaveEngine(engine);
    ASSERT_EQ(bytes.size(), 36u + 1u);
    EXPECT_EQ(bytes.back(), 0x00);
    // The sender is put back before loading, so the null found afterwards must come from the empty
    // bitmap and not from the earlier call.
    receiver->SetSender(sender);
    ASSERT_TRUE(gltest::LoadEngine(engine, bytes));
    EXPECT_EQ(*receiver->GetSender(), nullptr);
    // The link made at initialisation stays.
    EXPECT_EQ(sender->GetReceiverCount(), 1);
}

TEST_F(FarFloatSaveTest, LayoutHashHoldsTheFloatSenderSignatureOnly) {
    GLHash expected;
    // The hash depends on the order of the additions: each of the five objects adds "NextObject",
    // and the signature follows directly after the third, the FLOAT receiver. The numbers 10 and
    // 12 are the text lengths without the terminator.
    for (int i = 0; i < engine.GetObjectCount(); ++i) {
        expected.Add("NextObject", 10);
        if (engine.GetObject(unsigned(i)) == receiver)
            expected.Add("FarSendFLOAT", 12);
    }
    EXPECT_EQ(GLHash::Compare(engine.GetSaveGameHash(gltest::harnessSaveVersion), expected), 0);
}

} // namespace
