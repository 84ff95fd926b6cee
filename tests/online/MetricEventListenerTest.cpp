// The configured analytics listener over a test event with one property per value type: each
// type and format as text, the two range formats, the name joined with the first value, and
// the configuration's mistakes (logged once, empty values, never a loop or an overflow).

#include "AnalyticsFixture.h"
#include "SchemaFixture.h"

#include "App/StringTable.h"
#include "Events/AnalyticsLog.h"
#include "Events/MetricEventListener.h"
#include "support/LogLines.h"

#include <gtest/gtest.h>

#include <csignal>
#include <fstream>
#include <limits>
#include <sstream>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

// One property per value type of the listener's table, 0 to 6.
class cMetricTestEvent {
public:
    QO_SCREEN_EVENT_RTI(cMetricTestEvent)
    bool m_Flag = false;
    int m_Count = 0;
    long long m_Big = 0;
    float m_Ratio = 0.0f;
    Qo::String m_ViewText;
    Qo::Ucs2 m_Wide;
    Qo::String m_Owned;
    Qo::PureString GetView() const { return m_ViewText; }
    Qo::Ucs2 GetWide() const { return m_Wide; }
    Qo::String GetOwned() const { return m_Owned; }
    // The names registered here are the ones a configuration's Property field refers to. The three
    // text properties pass only a getter, so the tests fill the members behind them directly.
    template <class D> static void InitClass(cClassRTIBase* record, D*) {
        record->AddProperty(new tSimpleRTIProperty<D, bool>("Flag", &D::m_Flag));
        record->AddProperty(new tSimpleRTIProperty<D, int>("Count", &D::m_Count));
        record->AddProperty(new tSimpleRTIProperty<D, long long>("Big", &D::m_Big));
        record->AddProperty(new tSimpleRTIProperty<D, float>("Ratio", &D::m_Ratio));
        record->AddProperty(
            new tManualRTIProperty<D, const Qo::PureString&, Qo::PureString>("View", nullptr, &D::GetView));
        record->AddProperty(
            new tManualRTIProperty<D, const Qo::Ucs2&, Qo::Ucs2>("Wide", nullptr, &D::GetWide));
        record->AddProperty(
            new tManualRTIProperty<D, const Qo::String&, Qo::String>("Owned", nullptr, &D::GetOwned));
    }
};
QO_SCREEN_EVENT_DEFINE(cMetricTestEvent);

namespace onlinetest {
namespace {

using Params = std::vector<std::pair<std::string, std::string>>;

// Listeners of one configuration text, released at the end.
struct Listeners {
    GameConfigPackage package;
    MetricSystem system;
    // The class registry is initialized before the configuration is read, because the text refers
    // to its listener and event classes by name.
    explicit Listeners(const std::string& text) : package(text.c_str()) {
        cClassRTIRegistry::GetInstance()->Initialize();
        system.Init(Qo::PureString("game_cfg.qop|metric_events.cfg"), &package.fs);
    }
    // This body runs before the members are destroyed, so the listeners are released while the
    // system and the package still exist.
    ~Listeners() { system.ReleaseListeners(); }
};

// One listener L with a single parameter P, whose fields come in as configuration text separated
// by newlines. Event is written before ParamList on purpose: the opposite order is itself a
// mistake, and the "ParamList before Event" case below has to spell out its own text for it.
std::string listenerWith(const std::string& param, const std::string& event = "cMetricTestEvent") {
    return "L = { Class = cMetricEventListener\n Event = " + event +
           "\n EventName = E\n ParamList = { P = { " + param + " } } }\n";
}

// The length handed over is the number of UTF-8 bytes, not of characters.
Qo::Ucs2 wide(const std::string& utf8) {
    Qo::Ucs2 out;
    out.set(utf8.c_str(), int(utf8.size()));
    return out;
}

TEST(MetricEventListenerTest, EachTypeAndFormatBecomesItsText) {
    // An empty table takes the place of the process's own, so that the key in the "translated, no
    // translation" case is sure to have no entry.
    StringTable table;
    StringTable* previousTable = StringTable::sInstance;
    StringTable::sInstance = &table;

    // One ASCII byte and 299 two-byte characters: 300 characters in 599 bytes. The leading "a"
    // puts the start of each two-byte character on an odd offset, so a cut at 256 bytes would fall
    // inside the character at offsets 255 and 256.
    const std::string accentRun = "a" + [] {
        std::string s;
        for (int i = 0; i < 299; ++i)
            s += "\xC3\xA9";
        return s;
    }();
    struct Case {
        const char* what;
        std::string param;
        void (*set)(cMetricTestEvent&);
        std::string expected;
    };
    // Both range formats count the upper bound as part of the range. With High = 10, doubling
    // gives 0 - 10, 10 - 20, 20 - 40, 40 - 80, so 40 is still in "20 - 40" and 41 moves on to "40
    // - 80". The fixed step keeps the width of 10, so 35 falls in "30 - 40" and 11 in "10 - 20".
    // An unknown property still sends the event, with P left empty.
    const Case cases[] = {
        {"bool true", "Property = Flag\n Type = 0\n Format = 0", [](cMetricTestEvent& e) { e.m_Flag = true; },
         "TRUE"},
        {"bool false", "Property = Flag\n Type = 0\n Format = 0", [](cMetricTestEvent&) {}, "FALSE"},
        {"int plain", "Property = Count\n Type = 1\n Format = 0",
         [](cMetricTestEvent& e) { e.m_Count = -12; }, "-12"},
        {"int64 plain", "Property = Big\n Type = 2\n Format = 0", [](cMetricTestEvent& e) { e.m_Big = 35; },
         "35"},
        {"int64 doubling 35", "Property = Big\n Type = 2\n Format = 1\n Low = 0\n High = 10",
         [](cMetricTestEvent& e) { e.m_Big = 35; }, "20 - 40"},
        {"int64 fixed 35", "Property = Big\n Type = 2\n Format = 2\n Low = 0\n High = 10",
         [](cMetricTestEvent& e) { e.m_Big = 35; }, "30 - 40"},
        {"doubling 5", "Property = Count\n Type = 1\n Format = 1\n Low = 0\n High = 10",
         [](cMetricTestEvent& e) { e.m_Count = 5; }, "0 - 10"},
        {"doubling 40", "Property = Count\n Type = 1\n Format = 1\n Low = 0\n High = 10",
         [](cMetricTestEvent& e) { e.m_Count = 40; }, "20 - 40"},
        {"doubling 41", "Property = Count\n Type = 1\n Format = 1\n Low = 0\n High = 10",
         [](cMetricTestEvent& e) { e.m_Count = 41; }, "40 - 80"},
        {"fixed 10", "Property = Count\n Type = 1\n Format = 2\n Low = 0\n High = 10",
         [](cMetricTestEvent& e) { e.m_Count = 10; }, "0 - 10"},
        {"fixed 11", "Property = Count\n Type = 1\n Format = 2\n Low = 0\n High = 10",
         [](cMetricTestEvent& e) { e.m_Count = 11; }, "10 - 20"},
        {"float", "Property = Ratio\n Type = 3\n Format = 0", [](cMetricTestEvent& e) { e.m_Ratio = 0.5f; },
         "0.500000"},
        {"view text", "Property = View\n Type = 4\n Format = 3",
         [](cMetricTestEvent& e) { e.m_ViewText = Qo::String("open \"quoted\""); }, "open \"quoted\""},
        {"owned text", "Property = Owned\n Type = 6\n Format = 3",
         [](cMetricTestEvent& e) { e.m_Owned = Qo::String("owned"); }, "owned"},
        {"translated, no translation", "Property = Owned\n Type = 6\n Format = 4",
         [](cMetricTestEvent& e) { e.m_Owned = Qo::String("NO_SUCH_KEY"); }, "NOT_LOCALIZED_YET"},
        {"an unknown property", "Property = Nowhere\n Type = 1\n Format = 0",
         [](cMetricTestEvent& e) { e.m_Count = 3; }, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Made afresh in each round and released at its end, so that a trigger is heard by one
        // configuration only and the count of one event holds.
        Listeners listeners(listenerWith(c.param));
        RecordingAnalyticsClient client;
        cMetricTestEvent event;
        c.set(event);
        event.Trigger();
        ASSERT_EQ(client.events.size(), 1u);
        EXPECT_EQ(client.events[0].name, "E");
        EXPECT_EQ(client.events[0].params, (Params{{"P", c.expected}}));
    }

    // 300 UCS-2 characters: the UTF-8 form cut to 256 bytes, never inside a character.
    {
        Listeners listeners(listenerWith("Property = Wide\n Type = 5\n Format = 3"));
        RecordingAnalyticsClient client;
        cMetricTestEvent event;
        event.m_Wide = wide(accentRun);
        event.Trigger();
        ASSERT_EQ(client.events.size(), 1u);
        // The "a" and 127 whole characters make 1 + 254 = 255 bytes. The next character would need
        // bytes 256 and 257, so it is left out altogether.
        EXPECT_EQ(client.events[0].params[0].second, accentRun.substr(0, 255));
    }
    StringTable::sInstance = previousTable;
}

// With ConcatFirstParam set, the first entry of ParamList fills the %n of EventName and no longer
// appears among the parameters. Only Second is left to be sent as a pair.
TEST(MetricEventListenerTest, TheFirstValueJoinsTheNameAsAnArgumentAndTheRestAreParameters) {
    Listeners listeners(
        "L = { Class = cMetricEventListener\n Event = cMetricTestEvent\n EventName = \"Table %n\"\n"
        " ConcatFirstParam = 1\n ParamList = {\n"
        "  First = { Property = Owned\n Type = 6\n Format = 3 }\n"
        "  Second = { Property = Count\n Type = 1\n Format = 0 } } }\n");
    RecordingAnalyticsClient client;
    cMetricTestEvent event;
    // A value with a placeholder of its own stays text.
    event.m_Owned = Qo::String("Harbour %n");
    event.m_Count = 9;
    event.Trigger();
    ASSERT_EQ(client.events.size(), 1u);
    // The %n that came in with the value is still there, which shows that the inserted text is not
    // expanded a second time.
    EXPECT_EQ(client.events[0].name, "Table Harbour %n");
    EXPECT_EQ(client.events[0].params, (Params{{"Second", "9"}}));
}

TEST(MetricEventListenerTest, ConfigurationMistakesGiveEmptyValuesAndAreLoggedOnce) {
    const long long max = std::numeric_limits<long long>::max();
    struct Case {
        const char* what;
        std::string config;
        // The value given to the Big property. Cases that read another property, or none, ignore
        // it.
        long long big;
        // Events sent by two triggers; the value of P in each.
        size_t events;
        std::string value;
    };
    // Written out by hand because listenerWith puts Event first. The listener still hears its
    // event here, but P comes out empty.
    const std::string order = "L = { Class = cMetricEventListener\n EventName = E\n"
                              " ParamList = { P = { Property = Big\n Type = 2\n Format = 0 } }\n"
                              " Event = cMetricTestEvent }\n";
    // The first two cases have no usable event, so nothing is sent; the others send both events.
    // With High at 0 or below, stepping the bound would never reach 5. For the largest value the
    // bound itself would overflow: in steps of 10 it would have to end in 810, where the type ends
    // in 807. The last case is the counterpart that works: max / 2 + 1 is 2^62, which doubling
    // from 1 reaches exactly, with 2^61 as the lower bound.
    const Case cases[] = {
        {"unknown event class", listenerWith("Property = Big\n Type = 2\n Format = 0", "cNoSuchEvent"), 1, 0,
         ""},
        {"a class that is no game event",
         listenerWith("Property = Big\n Type = 2\n Format = 0", "cMetricStatNone"), 1, 0, ""},
        {"ParamList before Event", order, 5, 2, ""},
        {"type above 6", listenerWith("Property = Big\n Type = 7\n Format = 0"), 5, 2, ""},
        {"bool with a range format", listenerWith("Property = Flag\n Type = 0\n Format = 1"), 5, 2, ""},
        {"text with a number format", listenerWith("Property = Owned\n Type = 6\n Format = 0"), 5, 2, ""},
        {"number with a text format", listenerWith("Property = Big\n Type = 2\n Format = 3"), 5, 2, ""},
        {"type naming another property type", listenerWith("Property = Flag\n Type = 1\n Format = 0"), 5, 2,
         ""},
        {"High 0 and a larger value",
         listenerWith("Property = Big\n Type = 2\n Format = 1\n Low = 0\n High = 0"), 5, 2, ""},
        {"High below 0, fixed step",
         listenerWith("Property = Big\n Type = 2\n Format = 2\n Low = 0\n High = -3"), 5, 2, ""},
        {"doubling past the range",
         listenerWith("Property = Big\n Type = 2\n Format = 1\n Low = 0\n High = 10"), max, 2, ""},
        {"fixed step past the range",
         listenerWith("Property = Big\n Type = 2\n Format = 2\n Low = 0\n High = 10"), max, 2, ""},
        {"the largest value that still doubles",
         listenerWith("Property = Big\n Type = 2\n Format = 1\n High = 1"), max / 2 + 1, 2,
         std::to_string(max / 4 + 1) + " - " + std::to_string(max / 2 + 1)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Opened before the listeners are made, so that it counts lines logged while the
        // configuration is read as well as those logged by a trigger.
        qotest::LogLines lines(log_metric);
        Listeners listeners(c.config);
        // A listener with a mistake in its configuration is still kept, even when its event class
        // does not exist.
        ASSERT_EQ(listeners.system.GetListenerCount(), 1);
        RecordingAnalyticsClient client;
        cMetricTestEvent event;
        event.m_Big = c.big;
        event.Trigger();
        // The second trigger repeats the mistake, which must not add another log line.
        event.Trigger();
        ASSERT_EQ(client.events.size(), c.events);
        // For the two cases without events this loop has nothing to check; their empty value
        // matters only for the log count below.
        for (const auto& sent : client.events)
            EXPECT_EQ(sent.params, (Params{{"P", c.value}}));
        // The expected value also tells whether the case is a mistake: an empty one stands for
        // exactly one log line, a range for none.
        EXPECT_EQ(lines.lines.size(), c.value.empty() ? 1u : 0u);
    }
}

// Eight parameters are configured, P1 to P8. The first six in the order of the text are kept, so
// the last one sent is P6 and the event itself still goes out.
TEST(MetricEventListenerTest, MoreThanSixParametersSendTheFirstSix) {
    std::string params;
    for (int i = 1; i <= 8; ++i)
        params += " P" + std::to_string(i) + " = { Property = Count\n Type = 1\n Format = 0 }\n";
    Listeners listeners("L = { Class = cMetricEventListener\n Event = cMetricTestEvent\n EventName = E\n"
                        " ParamList = {\n" +
                        params + " } }\n");
    RecordingAnalyticsClient client;
    cMetricTestEvent event;
    event.m_Count = 4;
    event.Trigger();
    ASSERT_EQ(client.events.size(), 1u);
    ASSERT_EQ(client.events[0].params.size(), 6u);
    EXPECT_EQ(client.events[0].params[5], (std::pair<std::string, std::string>{"P6", "4"}));
}

// A folder of its own under the build's temporary folder.
std::string freshFolder() {
    // mkdtemp writes the generated name over the X characters, so this has to be a writable array
    // and not a pointer to a literal. On failure it returns null, which becomes the empty string
    // the callers assert against.
    char name[] = "/tmp/qo_analytics_XXXXXX";
    const char* made = mkdtemp(name);
    return made ? std::string(made) : std::string();
}

// A file that cannot be opened reads as empty text, so callers that need content check for it
// themselves.
std::string readAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

TEST(AnalyticsLogTest, EachEventIsOneEscapedJsonLineInAFileOnlyThePlayerReadsUpToItsBound) {
    const std::string folder = freshFolder();
    ASSERT_FALSE(folder.empty());
    const std::string path = folder + "/analytics.jsonl";
    {
        cJsonLinesAnalyticsClient json(Qo::PureString(path.c_str()), 200);
        // The client lives only in this block, so the previous one is put back before the block
        // ends.
        cAnalyticsClient* previous = SetAnalyticsClient(&json);
        qotest::LogLines lines(log_metric);
        MetricSystem::AddMetricEvent(Qo::PureString("Exit Table"));
        MetricSystem::AddMetricEvent(Qo::PureString("Single Play"), Qo::PureString("Table"),
                                     Qo::PureString("Quote \" slash \\ tab\t caf\xC3\xA9 \x01 bad \xFF"));
        // Past 200 bytes: dropped, and said once.
        for (int i = 0; i < 5; ++i)
            MetricSystem::AddMetricEvent(Qo::PureString("Restart table"), Qo::PureString("pad"),
                                         Qo::PureString(std::string(60, 'x').c_str()));
        SetAnalyticsClient(previous);
        // Five events were dropped, but they share a single log line.
        EXPECT_EQ(lines.lines.size(), 1u);
    }
    const std::string text = readAll(path);
    // The first two lines take 35 and 93 bytes, 128 together. A "Restart table" line needs 106
    // more, which would make 234, so not even the first of the five fits under the bound.
    EXPECT_LE(text.size(), 200u);
    const std::string expected =
        "{\"event\":\"Exit Table\",\"params\":{}}\n"
        "{\"event\":\"Single Play\",\"params\":{\"Table\":\"Quote \\\" slash \\\\ tab\\t "
        "caf\xC3\xA9 \\u0001 bad \\ufffd\"}}\n";
    EXPECT_EQ(text.substr(0, expected.size()), expected);
    struct stat info;
    ASSERT_EQ(stat(path.c_str(), &info), 0);
    // The mask drops the file type bits, leaving the permissions: read and write for the owner and
    // nothing for anyone else.
    EXPECT_EQ(info.st_mode & 0777, 0600u);

    // A link in the file's place is not followed.
    const std::string target = folder + "/elsewhere";
    // symlink fails when the path already exists, so the log file has to go first.
    unlink(path.c_str());
    ASSERT_EQ(symlink(target.c_str(), path.c_str()), 0);
    cJsonLinesAnalyticsClient json(Qo::PureString(path.c_str()));
    json.LogEvent(Qo::PureString("x"));
    struct stat none;
    // The link points at a file that was never created. Opening through it for writing could have
    // created that file, so its absence shows that the link was not followed.
    EXPECT_NE(stat(target.c_str(), &none), 0);
    unlink(path.c_str());
    rmdir(folder.c_str());
}

TEST(AnalyticsLogTest, AnEventTheDiskCannotHoldWhollyLeavesNoPartOfItsLine) {
    const std::string folder = freshFolder();
    ASSERT_FALSE(folder.empty());
    const std::string path = folder + "/analytics.jsonl";
    cJsonLinesAnalyticsClient json(Qo::PureString(path.c_str()));
    json.LogEvent(Qo::PureString("Exit Table"));
    // The exact content to compare with later: one line of 35 bytes.
    const std::string before = readAll(path);
    ASSERT_FALSE(before.empty());
    {
        // A file-size limit a few bytes past the file stands in for a full disk.
        rlimit saved;
        ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
        // Going over the file-size limit raises SIGXFSZ, which by default ends the process. While
        // it is ignored, the write returns an error instead, as it would on a full disk.
        void (*previous)(int) = signal(SIGXFSZ, SIG_IGN);
        rlimit tight = saved;
        // The next line needs 36 bytes and only 10 are left, so a part of it could reach the file.
        // Only the soft limit is lowered, which lets the process raise it again afterwards.
        tight.rlim_cur = rlim_t(before.size() + 10);
        ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &tight), 0);
        json.LogEvent(Qo::PureString("Single Play"), nullptr, nullptr, 0);
        // The limit holds for the whole process, so it is lifted before anything else is written,
        // and only then does the signal get its old handler back.
        setrlimit(RLIMIT_FSIZE, &saved);
        signal(SIGXFSZ, previous);
    }
    EXPECT_EQ(readAll(path), before);
    json.LogEvent(Qo::PureString("Restart table"));
    // The new line follows directly on the old content, so the failed event left no fragment and
    // the client still works after the error.
    EXPECT_EQ(readAll(path), before + "{\"event\":\"Restart table\",\"params\":{}}\n");
    unlink(path.c_str());
    rmdir(folder.c_str());
}

} // namespace
} // namespace onlinetest
