/*
 * Checks PlatformLib::System on Linux: the device id and its keychain item, the language, the
 * device texts, the document and file paths and the life cycle events. All tests but the singleton
 * one run in a fixture that points the data folder at a temporary directory and clears the
 * variables that would override it. A test then sets its own variables, builds a System and
 * compares its answers, going to the Linux functions directly where the stored item or the list of
 * languages matters.
 */
#include "PlatformLib/System.h"
#include "PlatformLib/LinuxPlatform.h"
#include "PlatformLib/ShellServices.h"
#include "PlatformLib/Utils.h"

#include "Qo/SharedConstants.h"
#include "support/Environment.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <sys/utsname.h>
#include <vector>

namespace {

// A null text becomes an empty string, since std::string must not be built from a null pointer.
// The length is passed on, so a NUL inside the text does not cut it.
std::string str(const Qo::PureString& s) {
    return s.getText() ? std::string(s.getText(), s.getLength()) : std::string();
}

template <int N> std::string str(const Qo::EmbeddedString<N>& s) {
    return std::string(s.getText(), s.getLength());
}

class SystemTest : public ::testing::Test {
protected:
    // An explicit document path wins over QO_DOCUMENT_PATH, which wins over XDG_DATA_HOME, so the
    // first two must be cleared for the temporary folder to count. The path set through
    // setDocumentPath is no environment variable and is emptied separately.
    void SetUp() override {
        env.set("XDG_DATA_HOME", data.path().c_str());
        env.set("QO_DOCUMENT_PATH", nullptr);
        env.set("LANGUAGE", nullptr);
        env.set("LANG", nullptr);
        setDocumentPath(Qo::PureString());
    }

    std::string folder() const { return data.path() + "/pinball"; }
    std::string keychainFile() const { return folder() + "/keychain"; }
    // The per-item file an older version kept the device id in.
    std::string legacyKeychainFile() const {
        return folder() + "/keychain-" + Qo::Constants::keychainService + "-user";
    }
    // Gives an empty string when the read fails, which isUpperCaseUuid then refuses. The string is
    // cut by the returned length and does not rely on a terminator in the buffer.
    std::string readKeychain() const {
        char value[256];
        int length = 0;
        if (!PlatformLib::Linux::KeychainRead(Qo::Constants::keychainService, "user", value,
                                              int(sizeof(value)), length))
            return std::string();
        return std::string(value, size_t(length));
    }

    // Members are destroyed in reverse order, so env goes before the directory that its variables
    // point to.
    qotest::TempDir data;
    qotest::Environment env;
};

// Accepts 36 characters with hyphens at 8, 13, 18 and 23 and the digits 0-9 and A-F elsewhere.
// Lower case fails; the version and variant digits are not looked at.
bool isUpperCaseUuid(const std::string& text) {
    if (text.size() != 36)
        return false;
    for (int i = 0; i < 36; ++i) {
        char c = text[i];
        bool hyphen = i == 8 || i == 13 || i == 18 || i == 23;
        if (hyphen ? c != '-' : !((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F')))
            return false;
    }
    return true;
}

} // namespace

TEST_F(SystemTest, DeviceIdIsMadeOnceAndKeptInThePrivateKeychainFile) {
    PlatformLib::System system;
    uint64_t id = system.GetDeviceID();
    std::string stored = readKeychain();
    EXPECT_TRUE(isUpperCaseUuid(stored)) << stored;
    EXPECT_EQ(str(system.GetDeviceIDText()), stored);
    EXPECT_EQ(id, PlatformLib::ParseHex(Qo::PureString(stored.data(), 36)));

    struct stat info;
    ASSERT_EQ(stat(keychainFile().c_str(), &info), 0);
    // Only the owner may read and write the file; the mask drops the file type bits from st_mode.
    EXPECT_EQ(info.st_mode & 0777, 0600u);

    EXPECT_EQ(system.GetDeviceID(), id);
    // A second System has no id of its own yet, so an equal id shows that it came from the stored
    // item.
    PlatformLib::System fresh;
    EXPECT_EQ(fresh.GetDeviceID(), id);
    EXPECT_EQ(readKeychain(), stored);
}

TEST_F(SystemTest, DeviceIdIsTheHexFoldOfAllThirtySixCharacters) {
    // The folder has to exist first, because an ofstream creates the file but not its directory.
    mkdir(folder().c_str(), 0700);
    // The temporary stream is closed at the end of the statement, so the text is on disk before
    // the System looks for it.
    std::ofstream(legacyKeychainFile(), std::ios::binary) << "0123ABCD-4567-89EF-0123-456789ABCDEF";
    PlatformLib::System system;
    // Only the last 16 characters survive the fold; each hyphen adds 253 in its place.
    EXPECT_EQ(system.GetDeviceID(), 0x132D456789ABCDEFULL);
}

TEST_F(SystemTest, MalformedKeychainItemGetsANewUuid) {
    mkdir(folder().c_str(), 0700);
    // In turn: no UUID at all, 35 characters, a plus sign where the first hyphen belongs, 37
    // characters, and an empty item.
    for (const char* bad :
         {"garbage", "0123ABCD-4567-89EF-0123-456789ABCDE", "0123ABCD+4567-89EF-0123-456789ABCDEF",
          "0123ABCD-4567-89EF-0123-456789ABCDEFG", ""}) {
        ASSERT_TRUE(
            PlatformLib::Linux::KeychainStore(Qo::Constants::keychainService, "user", bad, int(strlen(bad))));
        PlatformLib::System system;
        system.GetDeviceID();
        std::string stored = readKeychain();
        EXPECT_TRUE(isUpperCaseUuid(stored)) << bad;
        EXPECT_EQ(str(system.GetDeviceIDText()), stored);
    }
}

TEST_F(SystemTest, LanguageComesFromTheLocaleEnvironment) {
    struct Case {
        const char* language;
        const char* lang;
        const char* expected;
    };
    // The first LANGUAGE entry wins over LANG, and an empty LANGUAGE counts as unset. The codeset
    // and the modifier are cut off and the underscore becomes a hyphen. C and POSIX name no
    // language, so they end in the default "us-en".
    const Case cases[] = {
        {"fr:en", "de_DE.UTF-8", "fr"}, {nullptr, "de_DE.UTF-8", "de-DE"}, {"", "de_DE.UTF-8", "de-DE"},
        {"pt_BR:en", nullptr, "pt-BR"}, {nullptr, "sr_RS@latin", "sr-RS"}, {nullptr, "C", "us-en"},
        {nullptr, "C.UTF-8", "us-en"},  {nullptr, "POSIX", "us-en"},       {nullptr, nullptr, "us-en"},
    };
    for (const Case& c : cases) {
        env.set("LANGUAGE", c.language);
        env.set("LANG", c.lang);
        PlatformLib::System system;
        EXPECT_EQ(str(system.m_language), c.expected)
            << (c.language ? c.language : "(unset)") << " / " << (c.lang ? c.lang : "(unset)");
    }
}

TEST_F(SystemTest, PreferredLanguagesListLanguageEntriesThenLang) {
    env.set("LANGUAGE", "pt_BR:C:de.UTF-8:");
    env.set("LANG", "fr_FR.UTF-8");
    std::vector<std::string> list;
    char text[64];
    int length = 0;
    // The loop stops at the first index without a language, so the skipped C and the empty entry
    // after the last colon must not use up an index: 0 is pt-BR, 1 is de, 2 is fr-FR.
    for (int i = 0; PlatformLib::Linux::GetPreferredLanguage(i, text, 64, length); ++i)
        list.push_back(std::string(text, size_t(length)));
    EXPECT_EQ(list, (std::vector<std::string>{"pt-BR", "de", "fr-FR"}));
    // With nothing usable in LANGUAGE, the form without an index falls through to LANG.
    env.set("LANGUAGE", "C");
    ASSERT_TRUE(PlatformLib::Linux::GetPreferredLanguage(text, 64, length));
    EXPECT_EQ(std::string(text, size_t(length)), "fr-FR");
}

TEST_F(SystemTest, DeviceInformation) {
    struct utsname names;
    ASSERT_EQ(uname(&names), 0);
    setScreenMetrics(320.0f, 480.0f, 0);
    PlatformLib::System phone;
    EXPECT_EQ(str(phone.GetOSVersion()), std::string("Linux ") + names.release);
    EXPECT_EQ(str(phone.GetDeviceName()), names.machine);
    EXPECT_EQ(str(phone.GetDeviceDetailedInfo()), names.machine);
    EXPECT_EQ(str(phone.GetGameVersionCode()), QO_VERSION_STRING);

    char expected[64];
    // The third metrics argument selects the density: 163 to the inch for 0, 132 for 1. Here the
    // diagonal is about 3.539 inches and for the tablet about 9.697. The sum stays in float, since
    // double arithmetic could change the last printed decimals.
    float w = 320.0f / 163.0f, h = 480.0f / 163.0f;
    snprintf(expected, sizeof(expected), "%f", (double)sqrtf(w * w + h * h));
    EXPECT_EQ(str(phone.GetScreenDiagonalSizeInInches()), expected);

    setScreenMetrics(1024.0f, 768.0f, 1);
    PlatformLib::System tablet;
    w = 1024.0f / 132.0f;
    h = 768.0f / 132.0f;
    snprintf(expected, sizeof(expected), "%f", (double)sqrtf(w * w + h * h));
    EXPECT_EQ(str(tablet.GetScreenDiagonalSizeInInches()), expected);
    // SetUp does not reset the screen metrics, so the test does it for those that follow.
    setScreenMetrics(0.0f, 0.0f, 0);
}

TEST_F(SystemTest, DocumentPathDefaultsToTheDataFolderAndFollowsItsSetting) {
    // Each check builds a new System, so the answer reflects the settings in force at that moment.
    EXPECT_EQ(str(PlatformLib::System().GetDocumentPath()), folder());
    env.set("QO_DOCUMENT_PATH", "/srv/docs");
    EXPECT_EQ(str(PlatformLib::System().GetDocumentPath()), "/srv/docs");
    setDocumentPath(Qo::PureString("/other"));
    EXPECT_EQ(str(PlatformLib::System().GetDocumentPath()), "/other");
    setDocumentPath(Qo::PureString());

    env.set("QO_DOCUMENT_PATH", nullptr);
    env.set("XDG_DATA_HOME", nullptr);
    env.set("HOME", "/home/player");
    EXPECT_EQ(str(PlatformLib::System().GetDocumentPath()), "/home/player/.local/share/pinball");
}

TEST_F(SystemTest, FilePathsJoinCheckedNames) {
    PlatformLib::System system;
    EXPECT_EQ(str(system.GetExternalCacheFilePath("x.dat")), folder() + "/x.dat");
    EXPECT_EQ(str(system.GetExternalCacheFilePath("saves/x.dat")), folder() + "/saves/x.dat");
    EXPECT_EQ(str(system.GetGameDataFilePath("x.dat")), "./x.dat");

    // An absolute path, a leading step up, steps up inside the path, and a NUL inside the name.
    // The explicit 6 keeps the characters after the NUL, which a plain literal would lose.
    const std::string rejected[] = {"/etc/passwd", "../x.dat", "a/../../x", std::string("x\0.dat", 6)};
    for (const std::string& name : rejected) {
        Qo::PureString n(name.data(), (int)name.size());
        EXPECT_EQ(system.GetExternalCacheFilePath(n).getLength(), 0) << name;
        EXPECT_EQ(system.GetGameDataFilePath(n).getLength(), 0) << name;
    }

    // The result may fill the 1,024 characters, not more.
    std::string fits(1024 - 2, 'f');
    EXPECT_EQ(system.GetGameDataFilePath(Qo::PureString(fits.data(), (int)fits.size())).getLength(), 1024);
    // With "./" in front, 1,022 characters make exactly 1,024 and 1,023 make 1,025. A result that
    // is too long comes back empty, not cut.
    std::string over(1024 - 1, 'f');
    EXPECT_EQ(system.GetGameDataFilePath(Qo::PureString(over.data(), (int)over.size())).getLength(), 0);
}

TEST_F(SystemTest, WithoutADocumentPathTheNameStandsAlone) {
    env.set("XDG_DATA_HOME", nullptr);
    env.set("HOME", nullptr);
    PlatformLib::System system;
    EXPECT_EQ(system.GetDocumentPath().getLength(), 0);
    // No slash is put before the name, as "/x.dat" would point at the root directory.
    EXPECT_EQ(str(system.GetExternalCacheFilePath("x.dat")), "x.dat");
    std::string longName(1025, 'n');
    EXPECT_EQ(system.GetExternalCacheFilePath(Qo::PureString(longName.data(), 1025)).getLength(), 0);
}

namespace {

struct LifeCycleRecorder {
    int background = 0;
    int foreground = 0;
    void OnBackground() { ++background; }
    void OnForeground() { ++foreground; }
};

} // namespace

TEST_F(SystemTest, LifeCycleEventsReachTheirHandlers) {
    PlatformLib::System system;
    LifeCycleRecorder recorder;
    // The delegate calls back into the recorder, which is destroyed before the System, so both
    // handlers are unregistered before the test ends. They are found again by the recorder's
    // address.
    system.EnterBackgroundEvent.RegisterEventHandler(
        Qo::Delegate<void()>::create<LifeCycleRecorder, &LifeCycleRecorder::OnBackground>(recorder));
    system.EnterForegroundEvent.RegisterEventHandler(
        Qo::Delegate<void()>::create<LifeCycleRecorder, &LifeCycleRecorder::OnForeground>(recorder));
    system.EnterBackgroundEvent.Trigger();
    system.EnterForegroundEvent.Trigger();
    system.EnterForegroundEvent.Trigger();
    EXPECT_EQ(recorder.background, 1);
    EXPECT_EQ(recorder.foreground, 2);
    system.EnterBackgroundEvent.UnregisterEventHandler(&recorder);
    system.EnterForegroundEvent.UnregisterEventHandler(&recorder);
    system.EnterBackgroundEvent.Trigger();
    EXPECT_EQ(recorder.background, 1);
}

// A plain TEST does not run the fixture's SetUp, so this instance sees the process's own
// environment.
TEST(SystemSingleton, GetCreatesOneInstance) {
    EXPECT_EQ(PlatformLib::System::Get(), PlatformLib::System::Get());
}
