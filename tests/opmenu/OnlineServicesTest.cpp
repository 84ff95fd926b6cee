// Server-tuned parameters, metric events, on-screen buttons and system events on the demo
// table's "services" fragment: the parameters served by a loopback server's telemetry channel
// and read through the program's seam, which records the gameplay events here; a recording GUI.

#include "Events/TelemetrySeams.h"
#include "Table/TableLog.h"
#include "ZIvozo/MOK/OnlineConfig/OnlineConfig.h"
#include "ZIvozo/MOK/TableServices/OnScreenButtons.h"
#include "glcore/support/SaveHarness.h"
#include "opmenu/OpMenuFixture.h"
#include "support/LogLines.h"

namespace omtest {
namespace {

using Lines = std::vector<std::string>;

// The server's configuration: a value of each kind the table logic reads, none a default.
const char* const configuration =
    "\t\tTP_85_Alien_Target_attack_density = \"5\"\n\t\tPorszivoFactor = \"1.5\"\n"
    "\t\tBannerID = \"go\"\n\t\tBannerEnabled = \"True\"\n";

std::string S(const Qo::PureString& s) {
    return std::string(s.getText(), size_t(s.getLength()));
}

// The program's telemetry seam, recording the gameplay events the table sends.
struct MetricRecorder : GameTelemetrySeam {
    Lines calls;
    void gameplayEvent(const Qo::PureString& name, const Qo::PureString& p1, const Qo::PureString& p2,
                       const Qo::PureString& p3, const Qo::PureString& p4) override {
        calls.push_back("gameplay " + S(name) + "|" + S(p1) + "|" + S(p2) + "|" + S(p3) + "|" + S(p4));
    }
};

// The GUI's side of the buttons: one line per state it is told.
struct RecordingOSB : OSBInterface {
    Lines calls;
    void SetOSBComponentState(GLEngine*, OSBComponent c, const OSBState& s) override {
        calls.push_back(std::to_string(c) + ":" + std::to_string(s.state) + std::to_string(s.enabled) + "," +
                        std::to_string(s.position) + "," +
                        std::string(s.texture.GetText(), s.texture.GetLength()) + "," +
                        std::string(s.disabledTexture.GetText(), s.disabledTexture.GetLength()));
    }
    Lines Take() {
        Lines out;
        out.swap(calls);
        return out;
    }
};

std::string Record(const OSBState& s) {
    return std::to_string(s.state) + std::to_string(s.enabled) + "," + std::to_string(s.position) + "," +
           std::string(s.texture.GetText(), s.texture.GetLength()) + "," +
           std::string(s.disabledTexture.GetText(), s.disabledTexture.GetLength());
}

class OnlineServicesTest : public OpMenuTest {
protected:
    void SetUp() override {
        OpMenuTest::SetUp();
        fragments = {"physics", "opmenu", "settings", "services"};
        Serve(configuration);
        Seams::current.telemetry = &telemetry;
    }
    template <class T> T& O(const std::string& key) { return *Find<T>(key); }
    // This fragment's probe lines ("oc.*", "osb.*") since the last call.
    Lines Probes() {
        Lines out;
        for (const gltest::ProbeEntry& e : gltest::HarnessProbe::Log())
            if (e.object.rfind("oc.", 0) == 0 || e.object.rfind("osb.", 0) == 0)
                out.push_back(e.object + "=" + e.value);
        gltest::HarnessProbe::Log().clear();
        return out;
    }
    // The text answer has no probe slot: it is read from the emission itself.
    std::string TextOf(OnlineConfig& oc) {
        std::string text;
        if (oc.cached.kind == OnlineConfigValue::Text)
            text.assign(oc.cached.stringValue.GetText(), size_t(oc.cached.stringValue.GetLength()));
        return text;
    }

    MetricRecorder telemetry;
    RecordingOSB gui;
};

TEST_F(OnlineServicesTest, OnlineConfigAnswersEachKindFromItsCacheAndAsksOnlyForNamedParameters) {
    Start();
    ASSERT_FALSE(HasFatalFailure());
    Probes();
    const std::pair<const char*, Lines> cases[] = {
        {"oc_int", {"oc.IntValue=5"}},      {"oc_float", {"oc.FloatValue=1.5"}},
        {"oc_text", {"oc.StringValue=go"}}, {"oc_bool", {"oc.IntValue=1"}},
        {"oc_missing", {"oc.Undefined=0"}}, {"oc_empty", {"oc.Undefined=0"}},
    };
    for (const auto& c : cases) {
        O<OnlineConfig>(c.first).OnGet();
        EXPECT_EQ(Probes(), c.second) << c.first;
    }
    EXPECT_EQ(O<OnlineConfig>("oc_text").cached.kind, OnlineConfigValue::Text);
    EXPECT_EQ(TextOf(O<OnlineConfig>("oc_text")), "go");

    // The cache outlives a new server configuration, a reset and a loaded state.
    served->Reconfigure("\t\tTP_85_Alien_Target_attack_density = \"9\"\n\t\tPorszivoFactor = \"2.5\"\n");
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(table->GetPlayTable()->GetOnlineConfigValue("TP_85_Alien_Target_attack_density").intValue, 9);
    const std::vector<unsigned char> saved = gltest::SaveEngine(*table);
    table->Restart();
    ASSERT_TRUE(gltest::LoadEngine(*table, saved));
    O<OnlineConfig>("oc_int").OnGet();
    O<OnlineConfig>("oc_float").OnGet();
    O<OnlineConfig>("oc_text").OnGet();
    EXPECT_EQ(Probes(), (Lines{"oc.IntValue=5", "oc.FloatValue=1.5", "oc.StringValue=go"}));
}

TEST_F(OnlineServicesTest, AnEmptyParameterNameNeverReachesTheServer) {
    struct Counting : MetricRecorder {
        Lines asked;
        bool telemetryParameter(const Qo::PureString& name, int& type, long long& integer, float& real,
                                Qo::String& text) override {
            if (S(name).rfind("DisableBooking_", 0) != 0) // the settings handler's own question
                asked.push_back(S(name));
            return GameTelemetrySeam::telemetryParameter(name, type, integer, real, text);
        }
    } counting;
    Seams::current.telemetry = &counting;
    Start();
    ASSERT_FALSE(HasFatalFailure());
    // Five objects name a parameter; the empty one asks nothing, at start or on Get.
    const Lines named = {"TP_85_Alien_Target_attack_density", "PorszivoFactor", "BannerID", "BannerEnabled",
                         "Campaign4Start"};
    EXPECT_EQ(counting.asked, named);
    O<OnlineConfig>("oc_empty").OnGet();
    O<OnlineConfig>("oc_int").OnGet();
    EXPECT_EQ(counting.asked, named);
}

TEST_F(OnlineServicesTest, MetricEventsReachTheTelemetryAsTheTableSendsThem) {
    Start();
    ASSERT_FALSE(HasFatalFailure());
    telemetry.calls.clear();
    // "é" and "€" travel as UTF-8.
    const unsigned short units[] = {'a', 0xE9, 0x20AC};
    GLUcs2 text;
    text.Set(units, 3);
    O<GLMetricEvent>("me_named").OnSend(text);
    O<GLMetricEvent>("me_unnamed").OnSend(GLUcs2());
    O<GLMetricEvent>("me_named").SetEventName(GLStr::Ref("Other"));
    O<GLMetricEvent>("me_named").OnSend(GLUcs2());
    O<GLMetricEventV2>("mng_gap").OnSend();
    O<GLMetricEventV2>("mng_default").OnSend();
    EXPECT_EQ(telemetry.calls,
              (Lines{"gameplay DiridEvent|ramp|a\xC3\xA9\xE2\x82\xAC||", "gameplay DiridEvent||||",
                     "gameplay DiridEvent|ramp|||", "gameplay Tilt|p1|||", "gameplay BallLaunch|left|||"}));
}

TEST_F(OnlineServicesTest, AMetricEventWithoutANameSendsNothingAndLogsOnce) {
    qotest::LogLines log(log_table);
    Start();
    ASSERT_FALSE(HasFatalFailure());
    telemetry.calls.clear();
    auto& event = O<GLMetricEventV2>("mng_default");
    // What a stored name index beyond the list loads as.
    event.SetEventName(GLStr());
    event.OnSend();
    event.OnSend();
    EXPECT_TRUE(telemetry.calls.empty());
    int logged = 0;
    for (const std::string& line : log.lines)
        logged += line.find("has no event name") != std::string::npos;
    EXPECT_EQ(logged, 1);
}

TEST_F(OnlineServicesTest, AnUnknownEventNameInALogicFileIsRefusedByItsProvider) {
    Start([](qotest::DemoLogic& logic) { logic.text("mng_default", "EventName", "Jackpot"); });
    ASSERT_FALSE(HasFatalFailure());
    auto& event = O<GLMetricEventV2>("mng_default");
    const int index = event.FindProperty(Qo::PureString("EventName"));
    ASSERT_GE(index, 0);
    // The reader clears the provider's error after each property; parse the text again to see it.
    EXPECT_EQ(event.EventName.GetLength(), 0);
    GLPropertyValueProviderBase* provider = event.GetProperty(index)->provider;
    provider->Parse(table.get(), Qo::PureString("Jackpot"));
    EXPECT_TRUE(provider->GetErrorFlag());
    const GLStr& error = provider->GetErrorText();
    EXPECT_EQ(
        std::string(error.GetText(), size_t(error.GetLength())).rfind("Invalid enum value : Jackpot", 0), 0u);
    provider->ClearError();
    provider->ReleaseParseResult();
    // The invalid value is the empty name: nothing is sent.
    telemetry.calls.clear();
    event.OnSend();
    EXPECT_TRUE(telemetry.calls.empty());
}

TEST_F(OnlineServicesTest, ClassesAreSavedOnlyInTheirVersions) {
    Start();
    ASSERT_FALSE(HasFatalFailure());
    struct Case {
        const char* key;
        unsigned version;
        int saved;
    };
    const Case cases[] = {
        {"oc_int", 18, 0},    {"oc_int", 19, 1},   {"me_named", 34, 0}, {"me_named", 35, 1},
        {"me_named", 36, 1},  {"me_named", 37, 2}, {"mng_gap", 36, 0},  {"mng_gap", 37, 4},
        {"osb_left", 5, 2},   {"osb_left", 6, 0},  {"osb_left", 38, 0}, {"sys_start", 0, 1},
        {"sys_start", 38, 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(O<GLTarget>(c.key).GetSerializableProprtyNum(c.version), c.saved)
            << c.key << " " << c.version;

    // A record at 19 carries the name; at 18 there is nothing, and loading it changes nothing.
    auto& oc = O<OnlineConfig>("oc_int");
    const unsigned nameLength = unsigned(oc.TitleParameter.GetLength());
    ASSERT_EQ(nameLength, std::string("TP_85_Alien_Target_attack_density").size());
    std::vector<unsigned char> bytes(64, 0);
    for (unsigned version : {18u, 19u}) {
        DataBufferIOHandler io(bytes.data(), int(bytes.size()));
        oc.Save(io, version);
        EXPECT_EQ(io.GetPosition(), version == 18 ? 0u : 1u + 1u + nameLength) << version;
    }
}

TEST_F(OnlineServicesTest, ButtonsReportAfterInitializeWithTheirOwnOrTheHostsFields) {
    host.RegisterComponentInterface(&gui);
    Start();
    ASSERT_FALSE(HasFatalFailure());
    gui.Take();
    auto& left = O<OnScreenButtons>("osb_left");

    // Before Initialize a setter only stores.
    auto* fresh = static_cast<OnScreenButtons*>(OnScreenButtons::Create(
        table.get(), OnScreenButtons::GetDescStatic(), 0, GLStr::Ref("osb_new"), false));
    fresh->OnOn();
    EXPECT_TRUE(fresh->State);
    EXPECT_TRUE(gui.Take().empty());

    // The start's reset reported the button with its own textures.
    EXPECT_EQ(Record(table->GetOSBState(0)), "01,0,left_on,left_off");
    left.OnDisable();
    left.OnOn();
    left.OnSetTexture(GLStr::Ref("t"));
    EXPECT_EQ(gui.Take(), (Lines{"0:00,0,left_on,left_off", "0:10,0,left_on,left_off", "0:10,0,t,left_off"}));

    // Enabled and textures keep the host's other fields; Position reaches it only with a state.
    table->SetOSBState(0, false, true, 4, GLStr::Ref("h"), GLStr::Ref("hd"));
    gui.Take();
    left.SetPosition(2);
    left.OnSetDisabledTexture(GLStr::Ref("d"));
    left.OnEnable();
    EXPECT_EQ(gui.Take(), (Lines{"0:01,4,h,d", "0:01,4,h,d"}));
    left.OnSet(true);
    EXPECT_EQ(gui.Take(), (Lines{"0:11,2,t,d"}));

    // Labels 5 and 6 drive their buttons.
    O<OnScreenButtons>("osb_custom1").OnOn();
    O<OnScreenButtons>("osb_custom2").OnOn();
    EXPECT_EQ(gui.Take(), (Lines{"5:11,3,,", "6:11,0,,"}));

    // A reset reports each button off with its initial enabled flag and textures.
    table->Restart();
    const Lines reset = gui.Take();
    EXPECT_NE(std::find(reset.begin(), reset.end(), "0:01,2,left_on,left_off"), reset.end());
    EXPECT_EQ(Record(table->GetOSBState(0)), "01,2,left_on,left_off");
    EXPECT_EQ(Record(table->GetOSBState(2)), "01,0,,");
}

TEST_F(OnlineServicesTest, GetAnswersTheHostsRecordAndABadTypeDoesNothing) {
    qotest::LogLines log(log_table);
    host.RegisterComponentInterface(&gui);
    Start();
    ASSERT_FALSE(HasFatalFailure());
    Probes();
    auto& launch = O<OnScreenButtons>("osb_launch");
    launch.OnOn();
    // Another object (or a loaded state) turned the button off.
    table->SetOSBState(2, false, true, 0, GLStr(), GLStr());
    launch.OnGet();
    EXPECT_TRUE(launch.State);
    EXPECT_EQ(Probes(), (Lines{"osb.State=false"}));

    gui.Take();
    for (long long bad : {7LL, -1LL, -2147483648LL}) {
        launch.SetType(bad);
        launch.OnOn();
        launch.OnDisable();
        launch.OnGet();
    }
    EXPECT_TRUE(gui.Take().empty());
    EXPECT_TRUE(Probes().empty());
    int logged = 0;
    for (const std::string& line : log.lines)
        logged += line.find("osb_launch has type") != std::string::npos;
    EXPECT_EQ(logged, 1);
}

TEST_F(OnlineServicesTest, LaunchButtonEventsGoStraightToTheGui) {
    Start();
    ASSERT_FALSE(HasFatalFailure());
    // Without a GUI nothing is told, yet the buttons are still stored.
    O<SysEvent>("sys_start").Ontrigger();
    O<OnScreenButtons>("osb_custom2").OnOn();
    EXPECT_EQ(Record(table->GetOSBState(6)), "11,0,,");

    host.RegisterComponentInterface(&gui);
    table->SetOSBState(2, false, false, 3, GLStr::Ref("x"), GLStr());
    gui.Take();
    O<SysEvent>("sys_start").Ontrigger();
    O<SysEvent>("sys_stop").Ontrigger();
    O<SysEvent>("sys_other").Ontrigger();
    EXPECT_EQ(gui.Take(), (Lines{"2:11,0,,", "2:01,0,,"}));
    EXPECT_EQ(Record(table->GetOSBState(2)), "00,3,x,");
}

} // namespace
} // namespace omtest
