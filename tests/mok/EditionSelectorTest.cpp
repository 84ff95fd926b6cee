// The edition selectors on the logic host: the signal named after the host's platform name
// fires, carrying the slot's value; logic read by both readers.

#include "ZIvozo/MOK/VersionChecker.h"
#include "ZIvozo/MOK/VersionCheckerIds.h"
#include "demo/DemoLogic.h"
#include "glcore/support/DescriptorVocabulary.h"
#include "mok/HostFixture.h"

#include <set>

namespace moktest {
namespace {

// The parameter: the logic through the binary reader (else the text reader).
class EditionSelectorTest : public HostTest, public ::testing::WithParamInterface<bool> {
protected:
    // The probe log is static, so it outlives a single test. Clearing it here keeps lines left by
    // an earlier test out of this one.
    void SetUp() override {
        HostTest::SetUp();
        gltest::HarnessProbe::Log().clear();
    }
    // Writes the logic in the parameter's form, builds the host (platform override first:
    // the selectors read it at initialisation) and initialises it.
    void Load(const qotest::DemoLogic& logic, int appVersion, int platform = 0) {
        // The version goes into the info before Build(), so the table is built and initialised
        // with it.
        info.appVersion = appVersion;
        // Both files come from the same DemoLogic, so the expectations of a test hold unchanged
        // for either reader. Only one form is written per run; the fixture's directory then holds
        // nothing for the other reader.
        if (GetParam())
            qotest::writeTreeFile(dir, "game/GL/1/skeleton.bgl", logic.binary());
        else
            qotest::writeTreeFile(dir, "game/GL/1/skeleton_00.py", logic.script());
        Build();
        table->TestSetPlatform(platform);
        table->Initialize();
        // Drops whatever the probes recorded while the table was initialising. The first line a
        // test sees then belongs to its own first slot call.
        gltest::HarnessProbe::Log().clear();
    }
    // Reading empties the log, so each call gives only the lines since the last one. A test that
    // also needs the raw entries has to copy Log() before calling this.
    std::vector<std::string> Lines() {
        std::vector<std::string> lines = gltest::HarnessProbe::LogLines();
        gltest::HarnessProbe::Log().clear();
        return lines;
    }
    template <class T> T* Get(const std::string& key) { return gltest::Find<T>(*table, key); }

    // A selector of the class under "sel" with every one of its signals wired to a probe
    // named after the signal.
    static qotest::DemoLogic AllWired(const char* className, const std::vector<std::string>& names,
                                      const char* probeSlot) {
        // A probe carries the bare signal name, so a log line reads "ipad_qp.void=0" without the
        // selector's key. Wiring all the given names makes a wrong or additional signal show up as
        // an extra line instead of going unnoticed.
        qotest::DemoLogic logic;
        logic.object("sel", className);
        for (const std::string& name : names) {
            logic.object(name, "HarnessProbe");
            logic.connect("sel", name, name, probeSlot);
        }
        return logic;
    }
    // Listed in the order of the typed selectors. That does no harm for VersionCheckerNG, whose
    // own order differs, because connections are made by signal name and not by position.
    static std::vector<std::string> Ids() {
        return std::vector<std::string>(VersionCheckerIds::ids,
                                        VersionCheckerIds::ids + VersionCheckerIds::count);
    }
};

// The cases separate the two inputs: the platform picks "ipad" or "iphone", and the version picks
// the ending, with 39 and 1 giving "qp" and 40 giving "vn". The slot is called three times to show
// that firing does not wear off after the first call.
TEST_P(EditionSelectorTest, TheSelectorFiresTheSignalOfTheHostsPlatformNameOnEveryCall) {
    struct Case {
        int appVersion;
        int platform;
        const char* fired;
    };
    // appVersion 1 is what a table.cfg without an "appVersion=" line gives.
    for (const Case& c : {Case{39, 0, "ipad_qp"}, Case{40, 0, "ipad_vn"}, Case{1, 0, "ipad_qp"},
                          Case{39, Qo::Constants::phonePlatform, "iphone_qp"},
                          Case{40, Qo::Constants::phonePlatform, "iphone_vn"}}) {
        SCOPED_TRACE(c.fired);
        Load(AllWired("VersionCheckerNG", Ids(), "void"), c.appVersion, c.platform);
        auto* sel = Get<VersionCheckerNG>("sel");
        for (int k = 0; k < 3; ++k)
            sel->SlotHandlergetPlatform();
        // The whole log is compared, so three equal lines also prove that none of the other wired
        // signals fired.
        const std::string line = std::string(c.fired) + ".void=0";
        EXPECT_EQ(Lines(), (std::vector<std::string>{line, line, line}));
        // The host goes before the next case writes its logic to the same path and builds a new
        // table.
        table.reset();
    }
}

TEST_P(EditionSelectorTest, TheTypedSelectorsPassTheVeryValueOnBesideTheUntypedOne) {
    qotest::DemoLogic logic;
    struct Typed {
        const char* className;
        const char* probeSlot;
    };
    // The order matters: it gives the keys "s0" to "s5" by which the objects are fetched below.
    // The Focus selector is wired to the integer slot of the probe, which reads the start of the
    // Focus as a number.
    const Typed typed[] = {{"VersionCheckerNG_BOOL", "bool"},     {"VersionCheckerNG_INT", "Qo::s64"},
                           {"VersionCheckerNG_FLOAT", "float"},   {"VersionCheckerNG_STRING", "GLUcs2"},
                           {"VersionCheckerNG_Focus", "Qo::s64"}, {"VersionCheckerNG", "void"}};
    int n = 0;
    for (const Typed& t : typed) {
        const std::string key = "s" + std::to_string(n++);
        logic.object(key, t.className);
        // Every signal wired: only the platform's may fire.
        for (int i = 0; i < VersionCheckerIds::count; ++i) {
            // The six selectors share their signal names, so the probe name takes the selector's
            // key in front, as in "s1_ipad_qp". Otherwise the probes would collide and a line
            // would not tell which selector fired.
            const std::string probe = key + "_" + VersionCheckerIds::ids[i];
            logic.object(probe, "HarnessProbe");
            logic.connect(key, VersionCheckerIds::ids[i], probe, t.probeSlot);
        }
    }
    logic.object("base", "VersionCheckerBase");
    // Version 39 with the default platform 0 makes "ipad_qp" the one signal expected from each
    // selector.
    Load(logic, 39);

    const bool flag = true;
    // Too large for 32 bits, so a selector or probe that narrowed the value would change the
    // logged number.
    const long long number = -9000000000LL;
    const float ratio = 2.5f;
    GLUcs2 text;
    // The bytes are the UTF-8 form of the text expected below. The "t" is no hex digit, so it ends
    // the escape before it.
    text.Set("\xc3\xa9t\xc3\xa9");
    Focus focus;
    // Not a real object, just a recognisable pointer value: 0x4321 is 17185, the number expected
    // in the log line of "s4".
    focus.parent = reinterpret_cast<GUIParent*>(uintptr_t(0x4321));
    Get<VersionCheckerNG_BOOL>("s0")->OngetPlatform(flag);
    Get<VersionCheckerNG_INT>("s1")->OngetPlatform(number);
    Get<VersionCheckerNG_FLOAT>("s2")->OngetPlatform(ratio);
    Get<VersionCheckerNG_STRING>("s3")->OngetPlatform(text);
    Get<VersionCheckerNG_Focus>("s4")->OngetPlatform(focus);
    Get<VersionCheckerNG>("s5")->SlotHandlergetPlatform();

    // A copy, because Lines() below clears the log. The recorded pointers still refer to the
    // locals above, which live to the end of the test.
    const std::vector<gltest::ProbeEntry> log = gltest::HarnessProbe::Log();
    ASSERT_EQ(log.size(), 6u);
    EXPECT_EQ(Lines(), (std::vector<std::string>{"s0_ipad_qp.bool=true", "s1_ipad_qp.Qo::s64=-9000000000",
                                                 "s2_ipad_qp.float=2.5", "s3_ipad_qp.GLUcs2=\u00e9t\u00e9",
                                                 "s4_ipad_qp.Qo::s64=17185", "s5_ipad_qp.void=0"}));
    // The very value, not a copy.
    EXPECT_EQ(log[0].pointer, &flag);
    EXPECT_EQ(log[1].pointer, &number);
    EXPECT_EQ(log[2].pointer, &ratio);
    EXPECT_EQ(log[3].pointer, &text);
    EXPECT_EQ(log[4].pointer, &focus);
    // One name, two indices.
    EXPECT_EQ(Get<VersionCheckerNG>("s5")->signalIndex, 9);
    // The index is the zero-based place in the class's own signal list. "ipad_qp" is at 10 in the
    // typed order and at 9 in the untyped one, so an index must not be carried from one class to
    // the other.
    EXPECT_EQ(Get<VersionCheckerNG_BOOL>("s0")->signalIndex, 10);

    // The bare base: nothing to call or fire, no index, silent.
    auto* base = Get<VersionCheckerBase>("base");
    EXPECT_EQ(base->desc->slots.count, 0);
    EXPECT_EQ(base->desc->signals.count, 0);
    EXPECT_EQ(base->signalIndex, -1);
    // Input handed straight to the base must pass without a signal, even though the argument is a
    // valid value.
    base->HandleInput(&number);
    EXPECT_TRUE(Lines().empty());
    text.Clear();
}

TEST_P(EditionSelectorTest, TheWendmarkSelectorFollowsTheDeviceClassAndAlwaysNamesItsEdition) {
    // Spelling and case belong to the names, including the capital in "Platform_Iphone", since
    // connections are made by name. The order is free here, unlike in the vocabulary test at the
    // end.
    const std::vector<std::string> names = {
        "platform_OSX",  "platform_XBOX360", "platform_XOne",  "platform_PS3",   "platform_PS4",
        "platform_PSP2", "platform_3DS",     "platform_Tegra", "platform_IPad",  "Platform_Iphone",
        "platform_Win",  "platform_Win8",    "platform_WP8",   "platform_Win10", "platform_Steam",
        "platform_WiiU", "version_qp",       "version_mok2",   "version_tessal"};
    struct Case {
        int appVersion;
        int platform;
        const char* platformSignal;
    };
    // Versions 39, 40 and 1 give the same platform signal, so only the device class decides it.
    // This differs from the other selectors, where the version changes the name that fires.
    for (const Case& c :
         {Case{39, 0, "platform_IPad"}, Case{40, 0, "platform_IPad"}, Case{1, 0, "platform_IPad"},
          Case{40, Qo::Constants::phonePlatform, "Platform_Iphone"},
          Case{39, Qo::Constants::phonePlatform, "Platform_Iphone"}}) {
        SCOPED_TRACE(c.appVersion);
        Load(AllWired("VersionChceker_OnlyForWendmark", names, "void"), c.appVersion, c.platform);
        auto* sel = Get<VersionChceker_OnlyForWendmark>("sel");
        sel->OngetPlatform();
        // Called twice to show that it fires on repeated calls. "version_qp" and "version_mok2"
        // are wired as well, so the comparison below also shows that they stay quiet at each
        // version.
        sel->OngetVersion();
        sel->OngetVersion();
        EXPECT_EQ(Lines(), (std::vector<std::string>{std::string(c.platformSignal) + ".void=0",
                                                     "version_tessal.void=0", "version_tessal.void=0"}));
        table.reset();
    }
}

INSTANTIATE_TEST_SUITE_P(BothReaders, EditionSelectorTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& p) { return p.param ? "Binary" : "Text"; });

// A plain engine stands in for the table, so there is no platform name to look up. getPlatform
// then has nothing to fire, while getVersion needs no host and still does.
TEST(EditionSelectorEngineTest, WithoutATableHostTheSelectorsStaySilent) {
    gltest::HarnessProbe::Log().clear();
    gltest::TestEngine engine;
    gltest::Snippet s({"VersionCheckerNG_INT", "VersionChceker_OnlyForWendmark", "HarnessProbe"});
    s.Object("ng", "VersionCheckerNG_INT")
        .Object("w", "VersionChceker_OnlyForWendmark")
        .Object("p", "HarnessProbe");
    // All signals lead to the one probe "p", so a single stray one would break the silence checked
    // below.
    for (int i = 0; i < VersionCheckerIds::count; ++i)
        s.Connect("ng", VersionCheckerIds::ids[i], "p", "Qo::s64");
    s.Connect("w", "platform_IPad", "p", "void").Connect("w", "version_tessal", "p", "void");
    ASSERT_EQ(gltest::LoadSnippet(engine, s), 0);
    auto* ng = gltest::Find<VersionCheckerNG_INT>(engine, "ng");
    auto* w = gltest::Find<VersionChceker_OnlyForWendmark>(engine, "w");
    // The same index as the bare base has: no signal chosen, so the call below does nothing.
    EXPECT_EQ(ng->signalIndex, -1);
    ng->OngetPlatform(5);
    w->OngetPlatform();
    EXPECT_TRUE(gltest::HarnessProbe::LogLines().empty());
    // The log was still empty at the check above, so the one line expected next can only come from
    // this call.
    w->OngetVersion();
    EXPECT_EQ(gltest::HarnessProbe::LogLines(), (std::vector<std::string>{"p.void=0"}));
}

// ---- vocabularies ---------------------------------------------------------------------------------

std::vector<gltest::MemberLine> Signals(const std::vector<std::string>& names, const std::string& type) {
    // Gives all the names the same argument type and keeps their order, which the expected
    // vocabularies rely on.
    std::vector<gltest::MemberLine> out;
    for (const std::string& n : names)
        out.emplace_back(n, type);
    return out;
}

TEST(EditionSelectorVocabularyTest, TheSelectorsListTheirSlotsAndTheIdentifiersInTheirOrders) {
    // Two lists of the same size: one as the identifiers are stored, the other as NGOrder(i)
    // arranges them for the untyped selector.
    std::vector<std::string> typedOrder, ngOrder;
    for (int i = 0; i < VersionCheckerIds::count; ++i) {
        typedOrder.push_back(VersionCheckerIds::ids[i]);
        ngOrder.push_back(VersionCheckerIds::NGOrder(i));
    }
    // The identifiers: 48, distinct, lower-case letters, digits and underscores; the host's
    // four at places 9 to 12 of the typed order and 8 to 11 of the untyped one.
    EXPECT_EQ(std::set<std::string>(typedOrder.begin(), typedOrder.end()).size(), 48u);
    EXPECT_EQ(std::set<std::string>(ngOrder.begin(), ngOrder.end()).size(), 48u);
    for (const std::string& id : typedOrder)
        EXPECT_EQ(id.find_first_not_of("abcdefghijklmnopqrstuvwxyz0123456789_"), std::string::npos) << id;
    // The end of the range is exclusive, so this takes indices 8 to 11, the ninth to twelfth
    // places.
    EXPECT_EQ(std::vector<std::string>(typedOrder.begin() + 8, typedOrder.begin() + 12),
              (std::vector<std::string>{"iphone_qp", "iphone_vn", "ipad_qp", "ipad_vn"}));
    EXPECT_EQ(std::vector<std::string>(ngOrder.begin() + 7, ngOrder.begin() + 11),
              (std::vector<std::string>{"iphone_qp", "iphone_vn", "ipad_qp", "ipad_vn"}));
    // "osx_qp" stands at index 17 here but at 0 in the typed order. That fits the four host names
    // lying one place earlier in this list, while "vn_free" closes both.
    EXPECT_EQ(ngOrder[17], "osx_qp");
    EXPECT_EQ(typedOrder[0], "osx_qp");
    EXPECT_EQ(typedOrder.back(), "vn_free");
    EXPECT_EQ(ngOrder.back(), "vn_free");

    gltest::ClassVocabulary base;
    // Slots and signals stay empty: the base is expected to declare none.
    base.name = "VersionCheckerBase";
    EXPECT_TRUE(gltest::MatchesVocabulary(*VersionCheckerBase::GetDescStatic(), base));

    gltest::ClassVocabulary ng;
    ng.name = "VersionCheckerNG";
    ng.slots = {{"getPlatform", "void"}};
    ng.signals = Signals(ngOrder, "void");
    EXPECT_TRUE(gltest::MatchesVocabulary(*VersionCheckerNG::GetDescStatic(), ng));

    struct Typed {
        GLTargetDesc* desc;
        const char* name;
        const char* type;
    };
    for (const Typed& t :
         {Typed{VersionCheckerNG_BOOL::GetDescStatic(), "VersionCheckerNG_BOOL", "bool"},
          Typed{VersionCheckerNG_INT::GetDescStatic(), "VersionCheckerNG_INT", "Qo::s64"},
          Typed{VersionCheckerNG_FLOAT::GetDescStatic(), "VersionCheckerNG_FLOAT", "float"},
          Typed{VersionCheckerNG_STRING::GetDescStatic(), "VersionCheckerNG_STRING", "GLUcs2"},
          Typed{VersionCheckerNG_Focus::GetDescStatic(), "VersionCheckerNG_Focus", "Focus"}}) {
        gltest::ClassVocabulary golden;
        golden.name = t.name;
        // The slot and the signals of a typed selector share one type, which lets the argument be
        // passed straight on. For Focus that is the real type, not the integer the probe reads it
        // as.
        golden.slots = {{"getPlatform", t.type}};
        golden.signals = Signals(typedOrder, t.type);
        EXPECT_TRUE(gltest::MatchesVocabulary(*t.desc, golden)) << t.name;
    }

    gltest::ClassVocabulary w;
    w.name = "VersionChceker_OnlyForWendmark";
    w.slots = {{"getPlatform", "void"}, {"getVersion", "void"}};
    // The three version signals follow the platform ones in the same list, although a slot of
    // their own fires them.
    w.signals = Signals({"platform_OSX", "platform_XBOX360", "platform_XOne", "platform_PS3", "platform_PS4",
                         "platform_PSP2", "platform_3DS", "platform_Tegra", "platform_IPad",
                         "Platform_Iphone", "platform_Win", "platform_Win8", "platform_WP8", "platform_Win10",
                         "platform_Steam", "platform_WiiU", "version_qp", "version_mok2", "version_tessal"},
                        "void");
    EXPECT_TRUE(gltest::MatchesVocabulary(*VersionChceker_OnlyForWendmark::GetDescStatic(), w));
}

} // namespace
} // namespace moktest
