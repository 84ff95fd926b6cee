/*
 * Exercises GLInterface in its plain form and through FakeGLInterface, which supplies a settable
 * clock, localized strings and a record of lookups. The checks cover text lookup, default answers,
 * stream writes, the shifted clock, component registration and the static instance pointer. That
 * pointer is shared by the whole process, so the cases that change it put the earlier value back
 * before they end.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "Qo/Time.h"
#include "ZIvozo/Common/Core/GLInterface.h"
#include "glcore/support/FakeGLInterface.h"

namespace {

using gltest::FakeGLInterface;
using gltest::ScopedGLInterface;
using gltest::ToU16;

// Both operands become double before the division, so fractions of a second survive; the narrowing
// to float comes last.
float Uptime() {
    Qo::BigTime now;
    now.setToUptime();
    return float(double(now.value) / double(Qo::bigTimeUnitsPerSecond));
}

TEST(GLInterface, PlainInterfaceAnswersTheKeyDecodedAsUtf8) {
    GLInterface host;
    struct Case {
        std::string key;
        std::u16string text;
    } cases[] = {
        {"HELLO", u"HELLO"},
        {"\xC3\xA9", u"\u00E9"},
        {"\xE9", u"\u00E9"},
        {"", u""},
    };
    // The key's length is passed along with its data. A lone E9 byte is not valid UTF-8, yet it
    // yields U+00E9, the same text as the proper pair C3 A9.
    for (const Case& c : cases) {
        const Qo::PureString key(c.key.data(), int(c.key.size()));
        EXPECT_EQ(ToU16(host.GetString(key, false)), c.text);
        EXPECT_EQ(ToU16(host.GetString(key, true)), c.text);
        EXPECT_EQ(ToU16(host.GetEngString(key)), c.text);
    }
    const unsigned short wide[] = {0x4E2D, 'x'};
    EXPECT_EQ(ToU16(host.GetStringU16(Qo::PureUcs2(wide, 2), false)), u"\u4E2Dx");
    EXPECT_EQ(ToU16(host.GetEngStringU16(Qo::PureUcs2(wide, 2))), u"\u4E2Dx");
}

TEST(GLInterface, PlainInterfaceGivesNeutralAnswers) {
    GLInterface host;
    EXPECT_EQ(host.GetControlMethod(), 2);
    EXPECT_TRUE(host.IsLocalizationEnabled());
    EXPECT_TRUE(host.IsFreeViewEnabled());
    EXPECT_EQ(host.GetFrameRate(), 60.0f);
    EXPECT_EQ(host.GetScoreSeparatorChar(), u',');
    host.RegisterString("KEY");
    host.OnPlayerChange(1);
}

TEST(GLInterface, WritingAsAStreamAnswersTheCountAndDiscards) {
    GLInterface host;
    char data[100] = {};
    // The answered count is the full 100 although nothing is kept: position still reads 0 after
    // both writes.
    EXPECT_EQ(host.writeRaw(data, 100), 100);
    host.writeSafe(data, 100);
    EXPECT_EQ(host.position(), 0);
    const int score = 12;
    const Qo::FormatParameter parameter(score);
    Qo::print(host, "score %n", 1, &parameter); // printing into it is harmless
    host.close();
}

TEST(GLInterface, SetTimeShiftsTheClockAndResetTimeReturnsToUptime) {
    GLInterface host;
    // Uptime is sampled before SetTime, so the expected offset is slightly early; the 0.05
    // tolerance covers the time that passes between the calls.
    const float uptime = Uptime();
    host.SetTime(10.0f);
    EXPECT_NEAR(host.GetTime(), 10.0f, 0.05f);
    EXPECT_NEAR(host.GetTimeOffset(), uptime - 10.0f, 0.05f);
    host.ResetTime();
    EXPECT_EQ(host.GetTimeOffset(), 0.0f);
    EXPECT_NEAR(host.GetTime(), Uptime(), 0.05f);
}

TEST(GLInterface, SetTimeWorksThroughAnOverriddenClock) {
    FakeGLInterface host;
    host.clock = 100.0f;
    host.SetTime(10.0f);
    EXPECT_EQ(host.GetTime(), 10.0f);
    // Setting 10 at clock 100 means a shift of 90, so clock 101.5 reads 11.5. These values are
    // exact in float, which allows a plain equality.
    host.clock = 101.5f;
    EXPECT_EQ(host.GetTime(), 11.5f);
}

TEST(GLInterface, ScoreSeparatorIsLookedUpOnce) {
    FakeGLInterface host;
    host.localized["Score_Separator_Char"] = u".";
    EXPECT_EQ(host.GetScoreSeparatorChar(), u'.');
    // Changing the text after the first answer exposes the cache: the separator stays a full stop
    // and the lookup count stays at 1.
    host.localized["Score_Separator_Char"] = u"'";
    EXPECT_EQ(host.GetScoreSeparatorChar(), u'.');
    EXPECT_EQ(host.LookupCount("Score_Separator_Char"), 1);
    EXPECT_FALSE(host.lookups[0].second);
}

class Component : public GLComponentInterface {
public:
    // Keeps the pointer without copying the text, so the name must outlive the component; the
    // callers pass string literals.
    explicit Component(const char* name) : m_Name(name) {}
    GLStr GetComponentInterfaceType() override { return GLStr::Ref(m_Name); }
    static const char* GetComponentInterfaceName() { return "OSBInterface"; }

private:
    const char* m_Name;
};

TEST(GLInterface, ComponentsAreFoundByNameAndUnknownNamesGiveNull) {
    GLInterface host;
    Component buttons("OSBInterface");
    Component buyIn("BuyExtraBallInterface");
    host.RegisterComponentInterface(&buttons);
    host.RegisterComponentInterface(&buyIn);
    EXPECT_EQ(host.GetComponentInterface(GLStr::Ref("BuyExtraBallInterface")), &buyIn);
    EXPECT_EQ(host.GetComponentInterface(GLStr::Ref("OSBInterface")), &buttons);
    // This form takes no name argument, so the class itself has to determine which name is sought.
    // Both registered objects are Components, and the one named OSBInterface is found.
    EXPECT_EQ(host.GetComponentInterface<Component>(), &buttons);
    EXPECT_EQ(host.GetComponentInterface(GLStr::Ref("Nothing")), nullptr);
    EXPECT_EQ(host.GetComponentInterface(GLStr()), nullptr);

    Component second("OSBInterface"); // kept as well; a lookup finds one of the two
    host.RegisterComponentInterface(&second);
    GLComponentInterface* found = host.GetComponentInterface(GLStr::Ref("OSBInterface"));
    EXPECT_TRUE(found == &buttons || found == &second);
}

TEST(GLInterface, CreateInterfaceKeepsTheFirstInstanceAndInitialisesOnEveryCall) {
    // Static because a local struct's methods can't use automatic variables of the enclosing
    // function.
    static int initialized = 0;
    struct Counting : GLInterface {
        void Initialize() override { ++initialized; }
    };
    GLInterface* previous = GLInterface::m_Instance;
    // With the pointer cleared, the first CreateInterface call has to build a Counting; the second
    // finds one and just initialises it again.
    GLInterface::m_Instance = nullptr;
    GLInterface::CreateInterface<Counting>();
    GLInterface* first = GLInterface::m_Instance;
    GLInterface::CreateInterface<Counting>();
    EXPECT_EQ(GLInterface::m_Instance, first);
    EXPECT_EQ(initialized, 2);
    delete first;
    EXPECT_EQ(GLInterface::m_Instance, nullptr);
    // Restored last, because deleting the instance leaves the pointer null.
    GLInterface::m_Instance = previous;
}

TEST(GLInterface, ScopedGuardInstallsTheFakeAndRestoresThePrevious) {
    GLInterface* before = GLInterface::Get();
    {
        FakeGLInterface host;
        // Declared after host, so it is destroyed first and the previous interface is back before
        // the fake goes away.
        ScopedGLInterface installed(host);
        EXPECT_EQ(GLInterface::Get(), &host);
        GLInterface::Get()->RegisterString("Million");
        EXPECT_EQ(host.registeredStrings.size(), 1u);
    }
    EXPECT_EQ(GLInterface::Get(), before);
}

} // namespace
