// Receiving push notifications: payload commands into queue operations, the badge and local
// notifications, the started flag, the token and its failures, and the drop-folder stand-in.

#include "Catalogue/PushReceipt.h"
#include "Events/SessionEvents.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace pushreceipttest {
namespace {

// The length comes from getLength rather than from a terminator, and a null text pointer is
// swapped for an empty literal because std::string must not be built from null.
std::string str(const Qo::PureString& text) {
    return std::string(text.getText() ? text.getText() : "", size_t(text.getLength()));
}

// Every queue operation as one line.
struct RecordingQueue : cPushNotificationQueue {
    // Arguments are joined by single spaces, so an empty one shows up as two spaces in a row: an
    // empty id gives "textured  rec 3".
    std::vector<std::string> calls;
    // Kept apart from calls, so the tests can check how often the flag was set and to what, but
    // not where it fell among the queue operations.
    std::vector<bool> started;
    void TableReleased(const Qo::String& id, int tableId, int dialogType, const Qo::String& textKey,
                       const Qo::String& upsellId) override {
        calls.push_back("table " + str(id) + " " + std::to_string(tableId) + " " +
                        std::to_string(dialogType) + " " + str(textKey) + " " + str(upsellId));
    }
    void OpenURL(const Qo::String& id, const Qo::String& textKey, const Qo::String& upsellId) override {
        calls.push_back("url " + str(id) + " " + str(textKey) + " " + str(upsellId));
    }
    void Inform(const Qo::String& id, const Qo::String& textKey) override {
        calls.push_back("inform " + str(id) + " " + str(textKey));
    }
    void MultiTableReleased(const Qo::String& id, const Qo::String& textKey,
                            const Qo::EmbeddedArray<Qo::String, 4>& offers) override {
        // All four offer slots are written even when empty, so a command without offers reads
        // "[|||]" and a fifth offer that slipped through could not hide.
        calls.push_back("multi " + str(id) + " " + str(textKey) + " [" + str(offers[0]) + "|" +
                        str(offers[1]) + "|" + str(offers[2]) + "|" + str(offers[3]) + "]");
    }
    void ShowBundle(const Qo::String& id, const Qo::String& param) override {
        calls.push_back("bundle " + str(id) + " " + str(param));
    }
    void StartSkillzGame(const Qo::String& id) override { calls.push_back("skillz " + str(id)); }
    void TexturedInform(const Qo::String& id, const Qo::String& upsellId, int dialogType) override {
        calls.push_back("textured " + str(id) + " " + str(upsellId) + " " + std::to_string(dialogType));
    }
    void SetStartWithNotification(bool s) override { started.push_back(s); }
};

// Builds what the reader would have produced, without going through JSON. A null id leaves hasId
// false, while an empty string sets hasId with an empty id; the cases below rely on that
// difference.
sPushPayload payload(const char* command, const char* id = "N7") {
    sPushPayload p;
    p.hasAps = true;
    p.command.set(command);
    if (id) {
        p.id.set(id);
        p.hasId = true;
    }
    return p;
}

TEST(PushReceiptTest, CommandLinesQueueWhatTheyName) {
    struct Case {
        const char* line;
        // Null means the payload has no id at all; "" means it has one that is empty.
        const char* id;
        const char* queued; // empty: nothing
    };
    // Names match in any letter case. InformCommand wants exactly one argument, so "A;B" and even
    // "KEY;" queue nothing, whereas the bundle and skillz commands ignore extra ones. A table id
    // of 0 or "x" is refused, yet the dialog type "3x" is read as 3. A missing id stops a table
    // release, but an empty id still lets the textured inform through.
    const Case cases[] = {
        {"informcommand;KEY", "N7", "inform N7 KEY"},
        {"InformCommand;A;B", "N7", ""},
        {"InformCommand;KEY;", "N7", ""},
        {"MultiTableReleasedCommand;KEY", "N7", "multi N7 KEY [|||]"},
        {"MultiTableReleasedCommand;K;a;b;c;d;e", "N7", "multi N7 K [a|b|c|d]"},
        {"NewTableReleasedCommand;12;2;KEY;rec", "N7", "table N7 12 2 KEY rec"},
        {"NewTableReleasedCommand;0;2;KEY;rec", "N7", ""},
        {"NewTableReleasedCommand;x;2;KEY;rec", "N7", ""},
        {"NewTableReleasedCommand;12;2;KEY;rec", nullptr, ""},
        {"NewTableReleasedCommand;12;2;KEY", "N7", ""},
        {"TexturedInformCommand;rec;3x", "", "textured  rec 3"},
        {"OpenURLCommand;KEY;rec", "N7", "url N7 KEY rec"},
        {"OpenURLCommand;KEY", "N7", ""},
        {"SHOWBUNDLECOMMAND;sale;more", "N7", "bundle N7 sale"},
        {"StartSkillzGameCommand;x;y", "N7", "skillz N7"},
        {"UnknownCommand;KEY", "N7", ""},
        {"", "N7", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        // A fresh queue and record for each line keep the counts below exact.
        RecordingQueue queue;
        sPushSystemRecord system;
        const sPushPayload p = payload(c.line, c.id);
        const bool queued = ProcessPushNotification(&p, false, queue, system);
        // The return value must agree with the queue: true exactly when an operation was recorded.
        EXPECT_EQ(queued, c.queued[0] != 0);
        EXPECT_EQ(queue.calls, c.queued[0] ? std::vector<std::string>{c.queued} : std::vector<std::string>{});
        // The started flag is touched only when something was queued; a refused command must leave
        // it alone.
        EXPECT_EQ(queue.started.size(), queued ? 1u : 0u);
        // The badge reset and the cancelling of local notifications happen once per payload, even
        // when its command is refused.
        EXPECT_EQ(system.badgeResets, 1);
        EXPECT_EQ(system.localNotificationCancels, 1);
    }
}

TEST(PushReceiptTest, PayloadWithoutApsStillClearsBadgeAndNotifications) {
    RecordingQueue queue;
    sPushSystemRecord system;
    sPushPayload p;
    // The text is 11 bytes long. An object without aps is still a valid payload, so reading
    // succeeds and only hasAps stays false.
    ASSERT_TRUE(ReadPushPayload("{\"other\":1}", 11, p));
    EXPECT_FALSE(p.hasAps);
    EXPECT_FALSE(ProcessPushNotification(&p, true, queue, system));
    EXPECT_FALSE(ProcessPushNotification(nullptr, true, queue, system));
    // Both calls count, the one without aps and the one with a null payload, which is why the
    // totals are 2.
    EXPECT_EQ(system.badgeResets, 2);
    EXPECT_EQ(system.localNotificationCancels, 2);
    EXPECT_TRUE(queue.calls.empty());
}

TEST(PushReceiptTest, PayloadReaderTakesApsFieldsAndRefusesTheRest) {
    sPushPayload p;
    const std::string good =
        R"({"aps":{"alert":"Hello","p":"InformCommand;K","i":"id\u0031","badge":1},"x":"y"})";
    ASSERT_TRUE(ReadPushPayload(good.data(), int(good.size()), p));
    EXPECT_TRUE(p.hasAps);
    EXPECT_EQ(str(p.alert), "Hello");
    EXPECT_EQ(str(p.command), "InformCommand;K");
    EXPECT_EQ(str(p.id), "id1");
    EXPECT_TRUE(p.hasId);
    // In order: a missing closing brace, an object where text belongs, aps given twice, an object
    // under an unknown key, an array at the top, empty input, and a well-formed payload of 4116
    // bytes that can fail only for its length.
    for (const std::string& bad :
         {std::string(R"({"aps":{"p":"x"})"), std::string(R"({"aps":{"p":{"a":1}}})"),
          std::string(R"({"aps":{},"aps":{}})"), std::string(R"({"x":{"p":"a"}})"), std::string("[]"),
          std::string(""), "{\"aps\":{\"p\":\"" + std::string(4100, 'a') + "\"}}"}) {
        // Cut to 40 characters so that the long payload does not flood the failure message.
        SCOPED_TRACE(bad.substr(0, 40));
        EXPECT_FALSE(ReadPushPayload(bad.data(), int(bad.size()), p));
    }
}

TEST(PushReceiptTest, LaunchingPayloadSetsStartedFlagAndTheNextClearsIt) {
    qotest::TempDir folder;
    RecordingQueue queue;
    cPushStandIn standIn(queue);
    standIn.SetDropFolder(Qo::PureString(folder.path().c_str()));
    // The launch payload is handed over before the first Poll and must come out ahead of the
    // files.
    standIn.SetLaunchPayload(payload("InformCommand;A"));
    // b.json is written before a.json, so the expected order B then C shows that files are taken
    // by name and not by creation. Each stream is a temporary that closes at the end of its
    // statement, so the contents are on disk before Poll.
    std::ofstream(folder.path() + "/b.json") << R"({"aps":{"p":"InformCommand;C","i":"2"}})";
    std::ofstream(folder.path() + "/a.json") << R"({"aps":{"p":"InformCommand;B","i":"1"}})";
    std::ofstream(folder.path() + "/c.json") << "not json";
    std::ofstream(folder.path() + "/d.json") << std::string(5000, ' ');
    standIn.Poll();
    EXPECT_EQ(queue.calls, (std::vector<std::string>{"inform N7 A", "inform 1 B", "inform 2 C"}));
    // There is one entry per queued command: true for the launch payload, false for the files
    // after it. The two bad files add none.
    EXPECT_EQ(queue.started, (std::vector<bool>{true, false, false}));
    // Each file taken once and deleted, good or bad.
    EXPECT_TRUE(std::filesystem::is_empty(folder.path()));
    // A second Poll finds neither files nor a launch payload, so the count stays at three.
    standIn.Poll();
    EXPECT_EQ(queue.calls.size(), 3u);
}

// Collects failure messages for as long as it lives. The event is static and holds a delegate to
// this object, so the object must stay at one address and unregister before it goes away.
struct TokenFailures {
    std::vector<std::string> messages;
    TokenFailures() {
        cPushNotificationTokenReceiveFailedEvent::s_ClassRTI.GetEvent().RegisterEventHandler(
            Qo::Delegate<void(cObjectPtr)>::create<TokenFailures, &TokenFailures::On>(*this));
    }
    ~TokenFailures() {
        cPushNotificationTokenReceiveFailedEvent::s_ClassRTI.GetEvent().UnregisterEventHandler(this);
    }
    void On(cObjectPtr p) {
        // The cast needs no check because the handler is registered with this one event class.
        messages.push_back(
            str(static_cast<cPushNotificationTokenReceiveFailedEvent*>(p.object)->m_ErrorMessage));
    }
};

TEST(PushReceiptTest, TokenIsLowercaseHexAndFailuresAreReported) {
    TokenFailures failures;
    cPushRegistration registration;
    const unsigned char token[] = {0xAB, 0x01, 0xF0, 0x7e};
    // Each byte becomes two digits: 0x01 gives "01", with its leading zero kept.
    registration.OnRegistered(token, 4);
    EXPECT_EQ(str(registration.GetDeviceToken()), "ab01f07e");
    EXPECT_TRUE(failures.messages.empty());
    // Success without a token counts as a failure, and it also clears the token stored by the call
    // before.
    registration.OnRegistered(nullptr, 0);
    EXPECT_EQ(str(registration.GetDeviceToken()), "");
    const Qo::PureString text("no network");
    registration.OnRegisterFailed(&text);
    // A null message is replaced by a fixed text, so the handler is still told of the failure.
    registration.OnRegisterFailed(nullptr);
    EXPECT_EQ(failures.messages,
              (std::vector<std::string>{"REGISTER_SUCCESS_BUT_NO_TOKEN", "no network", "NO_ERROR_MESSAGE"}));
}

TEST(PushReceiptTest, PayloadFileForLaunchNamesWhatIsWrong) {
    qotest::TempDir folder;
    const std::string good = folder.path() + "/good.json", bad = folder.path() + "/bad.json";
    std::ofstream(good) << R"({"aps":{"p":"InformCommand;K"}})";
    // This is valid JSON, but aps is an array instead of an object.
    std::ofstream(bad) << R"({"aps":[1]})";
    sPushPayload p;
    Qo::String error;
    EXPECT_TRUE(LoadPushPayloadFile(Qo::PureString(good.c_str()), p, error));
    EXPECT_EQ(str(p.command), "InformCommand;K");
    EXPECT_FALSE(LoadPushPayloadFile(Qo::PureString(bad.c_str()), p, error));
    // The message has to name the file as well as the reason, so only this part is searched for
    // and the folder before it may vary.
    EXPECT_NE(str(error).find("bad.json: is no push payload"), std::string::npos);
    // No file of this name was created, which exercises the open failure as distinct from the
    // parse failure above.
    EXPECT_FALSE(LoadPushPayloadFile(Qo::PureString((folder.path() + "/none").c_str()), p, error));
    EXPECT_NE(str(error).find("cannot be opened"), std::string::npos);
}

} // namespace
} // namespace pushreceipttest
