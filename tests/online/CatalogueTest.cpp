// The catalogue from packs made by the catalogue-pack builder: versions and load order, the
// preview records, the configuration record with its addresses, the hourly update driver and
// the bundles.

#include "App/Applet.h"
#include "App/GameConfig.h"
#include "App/OSFeatures.h"
#include "App/StringTable.h"
#include "Catalogue/CatalogueSeam.h"
#include "Catalogue/PTSHandler.h"
#include "Catalogue/UpdatePTSDataProcess.h"
#include "PlatformLib/Process.h"

#include "Qo/SimpleMemoryFileSystem.h"
#include "Qo/Time.h"

#include "CataloguePackLoad.h"
#include "support/FileSystemSupport.h"
#include "support/RecordingTelemetrySink.h"
#include "writers/CataloguePackWriter.h"
#include "writers/LstWriter.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <unistd.h>

namespace onlinetest {
namespace {

using qotest::Bytes;
using qotest::CataloguePack;

// A std::string must not be built from a null pointer, so a string without text is replaced by ""
// first.
std::string str(const Qo::PureString& s) {
    return std::string(s.getText() ? s.getText() : "", size_t(s.getLength()));
}

// The context id is used twice, as part of the record's name and as its ContextID, so records with
// different ids also get different names when they are joined in one file.
const char* const kPreviewTable =
    "Table_%d = { Class = cPreviewTableInfo\n ContextID = %d\n IconTexture = icon.tga }\n";

std::string previewRecord(int contextId) {
    char text[160];
    std::snprintf(text, sizeof text, kPreviewTable, contextId, contextId);
    return text;
}

// 3 February 2030, one second before midnight (UTC).
int64_t lateOnTheThird() {
    return (int64_t(Qo::daysSinceEpoch(2030, 2, 3)) * 86400 + 86399) * Qo::bigTimeUnitsPerSecond;
}

// Gives each test an empty catalogue of its own and counts its change events. The game
// configuration, update factory and allowed hosts are program-wide, so SetUp and TearDown put them
// into a known state.
class CatalogueTest : public testing::Test {
protected:
    void SetUp() override {
        qotest::sizeDefaultFileSystem();
        // The title id selects which offer list of a record is read: with T1 that is OfferIDs_T1,
        // while OfferIDs_T2 is passed over.
        gGameConfig.TitleID = "T1";
        gGameConfig.RegServerIP = "play.example.test:7000";
        gApplet.gameDataPath = "";
        handler.Reset();
        changes = 0;
        loads = 0;
        handler.changed.RegisterEventHandler(
            Qo::Delegate<void()>::create<CatalogueTest, &CatalogueTest::OnChanged>(*this));
    }
    // Undoes what reaches beyond the fixture. A factory or an allowed host left behind would
    // change the outcome of later tests in the same process.
    void TearDown() override {
        handler.changed.UnregisterEventHandler(this);
        cUpdatePTSDataProcess::SetFactory(nullptr);
        GetOSFeatures().SetAllowedHosts(Qo::DynamicArray<Qo::String>());
    }
    void OnChanged() { ++changes; }

    // Loads the pack's bytes as the catalogue reads a downloaded or cached pack.
    bool load(const CataloguePack& pack, bool newerOnly = true) { return loadInto(handler, pack, newerOnly); }
    // The pack's bytes go into a member because the loader's file node points at them rather than
    // holding a copy; they stay valid after this call returns, until the next load replaces them.
    bool loadInto(PTSHandler& into, const CataloguePack& pack, bool newerOnly = true) {
        bytes = pack.build();
        return LoadCataloguePack(into, bytes, newerOnly);
    }
    // The icon is packed along with the record since the record names it, and a record whose icon
    // cannot be found loses its offers.
    static CataloguePack withTable(const std::string& version, int contextId) {
        CataloguePack pack;
        pack.version(version).icon("icon.tga").previewTables(previewRecord(contextId));
        return pack;
    }
    // -2 stands for a catalogue without preview tables and differs from every context id these
    // tests load.
    int firstContextId() { return handler.previewTableCount() ? handler.previewTable(0)->ContextID : -2; }

    qotest::PackageManagerScope packages;
    PTSHandler handler;
    Bytes bytes;
    int changes = 0;
    int loads = 0;
};

TEST_F(CatalogueTest, VersionsDecideWhichPackReplacesTheLoadedOne) {
    // The built-in pack loads whatever its version says; an unreadable number is -1.
    EXPECT_TRUE(load(withTable("not a number", 1), false));
    // The first load passes newerOnly as false, so -1 is stored as the loaded version and any
    // later pack with a readable number can replace it.
    EXPECT_EQ(handler.m_Version, -1);
    // Just the first line of the version text counts: "3" followed by "more" reads as 3.
    EXPECT_TRUE(load(withTable("3\nmore", 2)));
    EXPECT_EQ(handler.m_Version, 3);
    EXPECT_TRUE(load(withTable("3", 4))) << "an equal version reloads";
    EXPECT_EQ(firstContextId(), 4);
    EXPECT_FALSE(load(withTable("2", 5)));
    // An empty version text is unreadable too and counts as -1, which is below the loaded 3.
    EXPECT_FALSE(load(withTable("", 6))) << "-1 never replaces a version of 0 or more";
    EXPECT_EQ(firstContextId(), 4);
    EXPECT_EQ(handler.m_Version, 3);
}

TEST_F(CatalogueTest, AFileThatIsMissingEmptyShortOrNoPackageChangesNothing) {
    // A good pack goes in first, so that "changes nothing" can be checked against real contents:
    // context id 7 and version 1.
    ASSERT_TRUE(load(withTable("1", 7)));
    const int before = changes;
    // mkdtemp writes the final name over the X characters, so this has to be a writable array and
    // not a pointer to a literal.
    char folder[] = "/tmp/catalogueXXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    const std::string dir = folder;
    // Version 9 is newer than the loaded 1, so the half-length copy below cannot be turned down
    // for its age; the damage alone has to stop it.
    const Bytes good = withTable("9", 8).build();
    const std::pair<const char*, Bytes> cases[] = {
        {"empty", Bytes()},
        {"short", Bytes(good.begin(), good.begin() + long(good.size() / 2))},
        {"text", Bytes{'h', 'e', 'l', 'l', 'o'}},
    };
    for (const auto& [name, content] : cases) {
        SCOPED_TRACE(name);
        const std::string path = dir + "/" + name;
        FILE* f = std::fopen(path.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        if (!content.empty())
            std::fwrite(content.data(), 1, content.size(), f);
        std::fclose(f);
        // This goes through a real path on disk, unlike the other tests' packs, which come from a
        // memory file system.
        EXPECT_FALSE(handler.LoadFromFile(Qo::PureString(path.c_str()), true));
        std::remove(path.c_str());
    }
    EXPECT_FALSE(handler.LoadFromFile(Qo::PureString((dir + "/missing").c_str()), true));
    EXPECT_EQ(firstContextId(), 7);
    EXPECT_EQ(handler.m_Version, 1);
    // A failed load must not raise the change event either, or listeners would rebuild their
    // screens for nothing.
    EXPECT_EQ(changes, before);
    // rmdir removes empty folders only, which is why the loop deletes each file as soon as it has
    // been tried.
    rmdir(folder);
}

TEST_F(CatalogueTest, RecordFilesAppendInOrderAndAFileWithParserMessagesAddsNothing) {
    CataloguePack pack = withTable("1", 1);
    // The Broken group is never closed, so the parser reports a message. That costs the whole
    // file: the intact record 2 before it is dropped as well.
    pack.previewTables2(previewRecord(2) + "Broken = { Class = cPreviewTableInfo\n ContextID = 9\n")
        .extraTables(previewRecord(3) + previewRecord(4));
    // The load as a whole still succeeds; a bad record file is left out without rejecting the
    // pack.
    ASSERT_TRUE(load(pack));
    ASSERT_EQ(handler.previewTableCount(), 3);
    EXPECT_EQ(handler.previewTable(0)->ContextID, 1);
    EXPECT_EQ(handler.previewTable(1)->ContextID, 3);
    EXPECT_EQ(handler.previewTable(2)->ContextID, 4);
}

TEST_F(CatalogueTest, LoadedEventThenOneChangeEventPerLoad) {
    std::vector<std::string> order;
    // Both handlers write to one list, so the list shows the order between the two events and not
    // just how often each came.
    struct Listener {
        std::vector<std::string>* order;
        void Loaded(const Qo::PureString& prefix, Qo::FileSystem&) {
            order->push_back("loaded " + str(prefix));
        }
        void Changed() { order->push_back("changed"); }
    } listener{&order};
    handler.m_Loaded.RegisterEventHandler(
        Qo::Delegate<void(const Qo::PureString&, Qo::FileSystem&)>::create<Listener, &Listener::Loaded>(
            listener));
    handler.changed.RegisterEventHandler(
        Qo::Delegate<void()>::create<Listener, &Listener::Changed>(listener));
    ASSERT_TRUE(load(withTable("1", 1)));
    // The prefix is the one the pack was opened with, including the bar at its end, so a listener
    // can put it before a file name to read from the same pack.
    EXPECT_EQ(order, (std::vector<std::string>{"loaded PTSData.qop|", "changed"}));
    // The listener is a local while the handler belongs to the fixture, so both registrations must
    // go before this scope ends.
    handler.m_Loaded.UnregisterEventHandler(&listener);
    handler.changed.UnregisterEventHandler(&listener);
}

TEST_F(CatalogueTest, PreviewRecordsReadTheirKeysAsTheCatalogueMeansThem) {
    // One record per case. The checks are lambdas without captures, since that is what converts to
    // a plain function pointer; a failed ASSERT inside one leaves that lambda and the loop goes
    // on.
    struct Case {
        const char* name;
        const char* keys; // inside the record's group
        void (*check)(const cPreviewTableInfo&);
    };
    const Case cases[] = {
        {"offers only under the configured title",
         "IconTexture = icon.tga\n OfferIDs_T1 = [ { Type = 1\n ID = own } { Type = 2 } { ID = x } ]\n"
         " OfferIDs_T2 = [ { Type = 1\n ID = other } ]",
         [](const cPreviewTableInfo& r) {
             // Of the three entries under T1 only the first has both a Type and an ID; the entries
             // lacking one of them are skipped rather than filled with a default.
             ASSERT_EQ(r.offerIDs.count, 1);
             EXPECT_EQ(r.offerIDs[0].kind, 1);
             EXPECT_EQ(str(r.offerIDs[0].id), "own");
         }},
        {"a named constant gives the offer kind",
         "IconTexture = icon.tga\n OfferIDs_T1 = [ { Type = KIND\n ID = k } ]",
         [](const cPreviewTableInfo& r) {
             ASSERT_EQ(r.offerIDs.count, 1);
             EXPECT_EQ(r.offerIDs[0].kind, 1);
         }},
        {"group, IsGroup first", "IsGroup = 1\n GuiCategory = 3",
         [](const cPreviewTableInfo& r) { EXPECT_EQ(r.ContextID, 3 * 16777216); }},
        {"group, GuiCategory first", "GuiCategory = 3\n IsGroup = 1",
         [](const cPreviewTableInfo& r) { EXPECT_EQ(r.ContextID, 3 * 16777216); }},
        {"no GUIIndex sorts by ContextID", "ContextID = 42",
         [](const cPreviewTableInfo& r) { EXPECT_EQ(r.GUIIndex, 42); }},
        {"an empty icon drops the offers", "OfferIDs_T1 = [ { Type = 1\n ID = own } ]",
         [](const cPreviewTableInfo& r) { EXPECT_EQ(r.offerIDs.count, 0); }},
        {"an icon found nowhere drops the offers",
         "IconTexture = nowhere.tga\n OfferIDs_T1 = [ { Type = 1\n ID = own } ]",
         [](const cPreviewTableInfo& r) {
             // A missing icon does not reject the record: it still loads and is counted, but has
             // neither icon nor offers.
             EXPECT_EQ(r.offerIDs.count, 0);
             EXPECT_FALSE(r.icon);
         }},
        {"PackageID then PackageName", "PackageID = first\n PackageName = second",
         [](const cPreviewTableInfo& r) { EXPECT_EQ(str(r.PackageName), "second"); }},
        {"PackageName then PackageID", "PackageName = first\n PackageID = second",
         [](const cPreviewTableInfo& r) { EXPECT_EQ(str(r.PackageName), "second"); }},
        {"skin colour", "SkinColor1 = 0xFF8000",
         [](const cPreviewTableInfo& r) {
             // Each pair of hex digits is divided by 255: FF gives 1, 80 gives 128 / 255 or about
             // 0.502, and 00 gives 0.
             EXPECT_FLOAT_EQ(r.SkinColor1[0], 1.0f);
             EXPECT_NEAR(r.SkinColor1[1], 0.502f, 0.001f);
             EXPECT_FLOAT_EQ(r.SkinColor1[2], 0.0f);
         }},
        {"CRC", "CRC = 0xDEADBEEF", [](const cPreviewTableInfo& r) { EXPECT_EQ(r.CRC, 3735928559u); }},
        {"octal after a leading 0", "ContextID = 010",
         [](const cPreviewTableInfo& r) { EXPECT_EQ(r.ContextID, 8); }},
        {"defaults", "",
         [](const cPreviewTableInfo& r) {
             // Keys left out of a record have defined values, and a record that does not mention
             // Announced counts as announced.
             EXPECT_EQ(r.AllTimeLBID, -1);
             EXPECT_EQ(r.CRC, 0u);
             EXPECT_TRUE(r.Announced);
             EXPECT_FALSE(r.IsNew());
         }},
        {"new through its last day, whatever the hour", "New = { Year = 2030\n Month = 2\n Day = 3 }",
         [](const cPreviewTableInfo& r) { EXPECT_TRUE(r.IsNew()); }},
        {"not new the day after", "New = { Year = 2030\n Month = 2\n Day = 2 }",
         [](const cPreviewTableInfo& r) { EXPECT_FALSE(r.IsNew()); }},
        {"a date that is no date", "New = { Year = 2030\n Month = 13\n Day = 2 }",
         [](const cPreviewTableInfo& r) { EXPECT_FALSE(r.IsNew()); }},
        {"icon names that reach outside are refused", "IconTexture = ../icon.tga\n SkinPath = /etc/",
         [](const cPreviewTableInfo& r) {
             // A path with ".." or a leading slash is treated as if it were not given, so the icon
             // is not looked up and SkinPath stays empty, without even the game data path in
             // front.
             EXPECT_FALSE(r.icon);
             EXPECT_EQ(str(r.SkinPath), "");
         }},
        {"a skin folder gets the game data path", "SkinPath = skins/red/",
         [](const cPreviewTableInfo& r) { EXPECT_EQ(str(r.SkinPath), "game/skins/red/"); }},
    };
    // Set to something other than the fixture's empty path, so the last case can tell a prefixed
    // folder from an untouched one.
    gApplet.gameDataPath = "game/";
    // The date cases need a fixed clock. At 23:59:59 on 3 February a record new until the 3rd must
    // still be new, and one new until the 2nd must not.
    Qo::BigTime::setUtcSource(&lateOnTheThird);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case loads a fresh pack of version 1 into the same handler. An equal version
        // replaces the loaded one, so the record count stays 1 instead of growing with each case.
        CataloguePack pack;
        pack.version("1")
            .icon("icon.tga")
            .previewTables(std::string("KIND = 1\nT = { Class = cPreviewTableInfo\n ") + c.keys + "\n}\n");
        ASSERT_TRUE(load(pack));
        ASSERT_EQ(handler.previewTableCount(), 1);
        c.check(*handler.previewTable(0));
    }
    // Hands the clock back to its default source, as it is shared by the whole process.
    Qo::BigTime::setUtcSource(nullptr);
}

TEST_F(CatalogueTest, ThePacksTextsJoinTheGuiTableInTheGameLanguageElseEnglish) {
    // A local table takes the place of the program's one, so that the pack's texts do not end up
    // in it; the pointer is put back at the end, before the local goes away.
    StringTable texts;
    StringTable* previous = StringTable::sInstance;
    StringTable::sInstance = &texts;
    const Qo::EmbeddedString<12> language = gApplet.languageCode, second = gApplet.secondLanguageCode;
    // The pack has no German texts, so the second language is used. The French entry has the same
    // key and would show up as "wrong" if any available language were taken.
    gApplet.languageCode = "ger";
    gApplet.secondLanguageCode = "eng";
    CataloguePack pack = withTable("1", 1);
    pack.texts("eng", qotest::LstBuilder().entry("PACK_NAME", "Moonlit Pack").entry("ZZ", "z").text())
        .texts("fra", qotest::LstBuilder().entry("PACK_NAME", "wrong").text());
    ASSERT_TRUE(load(pack));
    const Qo::PureUcs2 text = texts.getData(Qo::ConstString("PACK_NAME"));
    // The text is compared as UTF-16 by viewing its 16-bit units as char16_t, with the length
    // given explicitly.
    EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(text.getUnits()), size_t(text.getLength())),
              u"Moonlit Pack");
    gApplet.languageCode = language;
    gApplet.secondLanguageCode = second;
    StringTable::sInstance = previous;
}

TEST_F(CatalogueTest, OfferSetsAreFoundByTheFirstMatchingContextId) {
    CataloguePack pack = withTable("1", 1);
    // Both sets carry context id 5 and differ in their offer's id, so the result tells which one
    // was found: the first in file order, at index 0.
    pack.offerIDs("A = { Class = cOfferIDSet\n ContextID = 5\n OfferIDs_T1 = [ { Type = 1\n ID = a } ] }\n"
                  "B = { Class = cOfferIDSet\n ContextID = 5\n OfferIDs_T1 = [ { Type = 1\n ID = b } ] }\n");
    ASSERT_TRUE(load(pack));
    const int index = handler.FindOfferIDSet(5);
    ASSERT_EQ(index, 0);
    EXPECT_EQ(str(handler.offerIDSet(index)->GetOfferID(1)->id), "a");
    // An unknown context id gives -1, which must be checked before the result is used as an index.
    EXPECT_EQ(handler.FindOfferIDSet(6), -1);
    EXPECT_EQ(handler.GetTournamentOfTable(1), nullptr);
}

TEST_F(CatalogueTest, ConfigurationKeepsDefaultsAndEarlierValuesForWhatAPackLacks) {
    // The port is set before Init because Init copies the game configuration's values into the
    // catalogue's defaults.
    gGameConfig.ServerPort = 4321;
    handler.Init(); // no built-in pack in this suite: the defaults alone
    EXPECT_EQ(handler.m_Config.AppVersion, 1);
    EXPECT_EQ(handler.m_Config.GameVersion, 56);
    EXPECT_EQ(handler.m_Config.ServerPort, 4321);
    EXPECT_EQ(str(handler.m_Config.RegServerIP), "play.example.test:7000");
    EXPECT_EQ(handler.m_Config.StartTip.TableID, -1);
    EXPECT_EQ(handler.m_NextUpdateTime, 0);

    CataloguePack first = withTable("1", 1);
    // StartTip has the keys it needs but leaves out TableID, ID and ShowToNewUsers, which are
    // expected at their defaults -1, NONE and 1.
    first.config2("FacebookActor = \"Pinball Pal\"\nServerPort = 99\n"
                  "StartTip = { Stamp = 2\n Quanty = 3\n Key = TIP_KEY }\n"
                  "EULA = { Stamp = 1\n Quanty = 1\n EulaLink = \"https://a.test/e\"\n PrivacyPolicyLink = "
                  "\"https://a.test/p\"\n"
                  " CodeOfConductLink = \"https://a.test/c\" }\n");
    // A pack may carry both configuration files; once Config2 has loaded, the values in this one
    // are not used.
    first.config("FacebookActor = \"ignored while Config2 loads\"\n");
    ASSERT_TRUE(load(first));
    EXPECT_EQ(str(handler.m_Config.FacebookActor), "Pinball Pal");
    EXPECT_EQ(handler.m_Config.ServerPort, 99);
    EXPECT_EQ(handler.m_Config.StartTip.TableID, -1);
    EXPECT_EQ(str(handler.m_Config.StartTip.ID), "NONE");
    EXPECT_EQ(handler.m_Config.StartTip.ShowToNewUsers, 1);
    EXPECT_EQ(str(handler.m_Config.EULA.PrivacyPolicyLink), "https://a.test/p");

    CataloguePack second = withTable("1", 1);
    // Three ways to fall short: a port that is no number, a StartTip without Quanty and an EULA
    // without its links. Each leaves the earlier value alone, so the port stays 99 and the tip's
    // Stamp stays 2 and not 5.
    second.config("ServerPort = lots\nStartTip = { Stamp = 5\n Key = LACKS_QUANTY }\nEULA = { Stamp = 2 }\n");
    ASSERT_TRUE(load(second));
    // This key is absent from the second pack; reloading does not take the configuration back to
    // its defaults.
    EXPECT_EQ(str(handler.m_Config.FacebookActor), "Pinball Pal");
    EXPECT_EQ(handler.m_Config.ServerPort, 99);
    EXPECT_EQ(handler.m_Config.StartTip.Stamp, 2);
    EXPECT_EQ(str(handler.m_Config.EULA.EulaLink), "https://a.test/e");
}

TEST_F(CatalogueTest, ServerAddressesPassOnlyTheirAllowLists) {
    // Init takes play.example.test:7000 from the game configuration, and that host is the one the
    // cases below may use, with a port of their choice.
    handler.Init();
    struct Case {
        const char* address;
        bool taken;
    };
    // The host is compared without regard to case and must not be empty. The port is required,
    // must be digits to the end and must lie in 1 to 65535, so 0, 65536 and "80x" all fail.
    const Case cases[] = {
        {"play.example.test:8000", true}, {"PLAY.example.test:65535", true},
        {"evil.test:8000", false},        {"play.example.test", false},
        {"play.example.test:0", false},   {"play.example.test:65536", false},
        {"play.example.test:80x", false}, {":8000", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.address);
        // A marker written straight into the field, without passing the check. If it is still
        // there after the load, the pack's address was refused.
        handler.m_Config.RegServerIP = "kept:1";
        CataloguePack pack = withTable("1", 1);
        pack.config(std::string("RegServerIP = \"") + c.address + "\"\n");
        ASSERT_TRUE(load(pack));
        // A refused address does not fail the load; the field simply keeps its former value.
        EXPECT_EQ(str(handler.m_Config.RegServerIP), c.taken ? c.address : "kept:1");
    }
    // The registration server's host has its own setting, separate from the allowed hosts used for
    // the download servers below.
    handler.SetAllowedRegServerHost(Qo::PureString("other.test"));
    CataloguePack pack = withTable("1", 1);
    pack.config("RegServerIP = \"other.test:9\"\n");
    ASSERT_TRUE(load(pack));
    EXPECT_EQ(str(handler.m_Config.RegServerIP), "other.test:9");

    GetOSFeatures().AddAllowedHost(Qo::PureString("dl.example.test"));
    CataloguePack servers = withTable("1", 1);
    // One address per line. An entry needs https, an allowed host and, if it names a port, a
    // numeric one. The empty line is skipped and does not end the list, so the entries after it
    // are still read.
    servers.config("AppVersion = 2\n")
        .servers("https://dl.example.test/tables\nhttp://dl.example.test/plain\nhttps://evil.test/x\n\n"
                 "https://dl.example.test/second\nhttps://dl.example.test:8443/port\n"
                 "https://evil.test:8443/x\nhttps://dl.example.test:x/bad\n");
    ASSERT_TRUE(load(servers));
    // Three of the eight addresses pass, and they keep the order in which the pack lists them.
    ASSERT_EQ(handler.m_DLCServers.count, 3);
    EXPECT_EQ(str(handler.m_DLCServers[0]), "https://dl.example.test/tables");
    EXPECT_EQ(str(handler.m_DLCServers[1]), "https://dl.example.test/second");
    EXPECT_EQ(str(handler.m_DLCServers[2]), "https://dl.example.test:8443/port");
    CataloguePack none = withTable("1", 1);
    none.config("AppVersion = 3\n");
    ASSERT_TRUE(load(none));
    // Unlike the configuration values, the server list is not carried over: a pack that brings no
    // list leaves it empty.
    EXPECT_EQ(handler.m_DLCServers.count, 0);
}

TEST_F(CatalogueTest, TheScreensServicesAnswerFromTheProgramsCatalogue) {
    // These free functions read the program's own catalogue and not the fixture's handler, so it
    // is reset here and again at the end.
    gPTSHandler.Reset();
    EXPECT_EQ(str(catalogueLegalAddress(0)), "");
    CataloguePack pack = withTable("1", 1);
    pack.config("EULA = { Stamp = 1\n Quanty = 1\n EulaLink = \"https://a.test/e\"\n"
                " PrivacyPolicyLink = \"https://a.test/p\"\n CodeOfConductLink = \"https://a.test/c\" }\n");
    ASSERT_TRUE(loadInto(gPTSHandler, pack));
    EXPECT_EQ(str(catalogueLegalAddress(0)), "https://a.test/e");
    EXPECT_EQ(str(catalogueLegalAddress(2)), "https://a.test/c");
    // Indices 0 to 2 name the three legal links; one past them gives an empty text instead of
    // reading beyond the links.
    EXPECT_EQ(str(catalogueLegalAddress(3)), "");
    EXPECT_EQ(str(catalogueLink(Qo::PureString("PrivacyPolicyLink"))), "https://a.test/p");
    EXPECT_EQ(str(catalogueLink(Qo::PureString("Other"))), "");
    EXPECT_FALSE(catalogueHasTournament(1));

    int heard = 0;
    struct Counter {
        int* n;
        void On() { ++*n; }
    } counter{&heard};
    // Set twice on purpose: the second call replaces the first, so one load must count once and
    // not twice.
    setCatalogueChangedHandler(Qo::Delegate<void()>::create<Counter, &Counter::On>(counter));
    setCatalogueChangedHandler(Qo::Delegate<void()>::create<Counter, &Counter::On>(counter));
    ASSERT_TRUE(loadInto(gPTSHandler, pack));
    EXPECT_EQ(heard, 1) << "one handler, however often it is set";
    // An empty delegate removes the handler. This has to happen while counter still exists,
    // because the delegate refers to that local.
    setCatalogueChangedHandler(Qo::Delegate<void()>());
    ASSERT_TRUE(loadInto(gPTSHandler, pack));
    EXPECT_EQ(heard, 1);
    gPTSHandler.Reset();
}

// ---- the update driver ----

int64_t fakeUptime = 0;
// The uptime source is a plain function pointer and cannot carry state, so the time lives in a
// variable that the tests move by hand.
int64_t readFakeUptime() {
    return fakeUptime;
}

// An update process whose outcome the test sets before it ends.
class ScriptedUpdate : public cUpdatePTSDataProcess {
public:
    explicit ScriptedUpdate(int32_t version) : cUpdatePTSDataProcess(version) {}
    bool OnStart(double) override { return true; }
    // Keeps the process working until a test sets done, which lets a test look at the handler
    // while an update is still running.
    bool OnWork(double) override { return done; }
    bool done = false;

    // Holds on to the processes that were made, so a test can still reach one, and count them,
    // after the handler has let go of its own pointer.
    static inline std::vector<PlatformLib::PPtr<ScriptedUpdate>> made;
    // Matches the factory's signature. The handler receives a base-class pointer to the same
    // object that made keeps under its real type.
    static PlatformLib::PPtr<cUpdatePTSDataProcess> Make(int32_t version) {
        PlatformLib::PPtr<ScriptedUpdate> process(new ScriptedUpdate(version));
        made.push_back(process);
        return PlatformLib::PPtr<cUpdatePTSDataProcess>(process.Get());
    }
};

// Replaces the download with ScriptedUpdate and the uptime with a variable, so an hour passes
// without waiting.
class CatalogueUpdateTest : public CatalogueTest {
protected:
    void SetUp() override {
        CatalogueTest::SetUp();
        ScriptedUpdate::made.clear();
        cUpdatePTSDataProcess::SetFactory(&ScriptedUpdate::Make);
        Qo::BigTime::setUptimeSource(&readFakeUptime);
        // Starts above zero, so that an m_NextUpdateTime of 0 lies in the past and an update is
        // due at the first call.
        fakeUptime = 100 * Qo::bigTimeUnitsPerSecond;
    }
    void TearDown() override {
        // A process that a test left unfinished would stay with the process manager and be run in
        // the next test, so each is unregistered before the pointers are dropped.
        for (auto& p : ScriptedUpdate::made)
            p->Unregister();
        ScriptedUpdate::made.clear();
        Qo::BigTime::setUptimeSource(nullptr);
        CatalogueTest::TearDown();
    }
    // Sets the outcome of the newest process and runs the manager until it has finished. The
    // handler notices the result at its next Update, which the test has to call itself.
    void finish(int error, int32_t version, const Bytes& data) {
        ScriptedUpdate& p = *ScriptedUpdate::made.back();
        if (error)
            p.SetError(error);
        // The announced version and the version inside the data are set independently, so a test
        // can make them disagree.
        p.m_NewVersion = version;
        p.m_Data.removeAll();
        for (uint8_t b : data)
            p.m_Data.add(b);
        p.done = true;
        // A process passes through several states, so one manager update may not be enough; the
        // limit of 6 keeps a stuck process from looping forever.
        for (int i = 0; i < 6 && p.GetState() != PlatformLib::eProcessState::Finished; ++i)
            PlatformLib::gProcessManager.Update();
        ASSERT_EQ(p.GetState(), PlatformLib::eProcessState::Finished);
    }
    void advance(double seconds) { fakeUptime += int64_t(seconds * double(Qo::bigTimeUnitsPerSecond)); }
};

TEST_F(CatalogueUpdateTest, OneProcessAnHourAndANewerPackLoadsWithTwoChangeEvents) {
    ASSERT_TRUE(load(withTable("1", 1)));
    // Makes the update due now, whatever time the load may have left in the field.
    handler.m_NextUpdateTime = 0;
    handler.Update(0.016f);
    ASSERT_EQ(ScriptedUpdate::made.size(), 1u);
    // The process is told which version is already loaded, so it has something to compare the
    // server's version with.
    EXPECT_EQ(ScriptedUpdate::made[0]->m_Version, 1);
    handler.Update(0.016f);
    EXPECT_EQ(ScriptedUpdate::made.size(), 1u) << "none while one exists";

    const int before = changes;
    finish(0, 2, withTable("2", 22).build());
    handler.Update(0.016f);
    // A load by itself raises one change event; the second comes from the handler's handling of
    // the finished update.
    EXPECT_EQ(changes - before, 2);
    EXPECT_EQ(firstContextId(), 22);

    // The clock has stood still since the process was made, so 3599 seconds is one short of the
    // hour and nothing may start. Two more make 3601, and the next process is due.
    advance(3599);
    handler.Update(0.016f);
    EXPECT_EQ(ScriptedUpdate::made.size(), 1u);
    advance(2);
    handler.Update(0.016f);
    ASSERT_EQ(ScriptedUpdate::made.size(), 2u);
}

TEST_F(CatalogueUpdateTest, AnErrorOrNothingNewerChangesNothing) {
    ASSERT_TRUE(load(withTable("4", 1)));
    // Each case fails for one reason: an error despite newer data, an announced version equal to
    // the loaded 4, and a newer version without data. In the second the data itself says 9, so the
    // announced number is what decides.
    const struct {
        int error;
        int32_t version;
        bool withData;
    } cases[] = {{-1, 9, true}, {0, 4, true}, {0, 9, false}};
    for (const auto& c : cases) {
        // Starting a process moves the next update an hour ahead, so each pass has to make it due
        // again.
        handler.m_NextUpdateTime = 0;
        handler.Update(0.016f);
        const int before = changes;
        finish(c.error, c.version, c.withData ? withTable("9", 99).build() : Bytes());
        handler.Update(0.016f);
        EXPECT_EQ(changes, before);
        EXPECT_EQ(firstContextId(), 1);
        // The handler must let go of a failed process too; while it holds one it starts no other,
        // and the next pass would have nothing to finish.
        EXPECT_FALSE(handler.m_UpdateProcess);
    }
}

// ---- bundles ----

TEST_F(CatalogueTest, BundlesReadTheirProductsAndRecordAPurchase) {
    // Trio lists one product by reference to the Loose record and one inline. Bare has no icon and
    // Lost names one that is not in the pack, so the icon rule can be tested apart from the
    // parameter.
    CataloguePack pack = withTable("1", 1);
    pack.icon("bundle.tga")
        .bundles("Loose = { Class = cBundleSKUDefinition\n SKU = sku.loose }\n"
                 "Trio = { Class = cBundleDefinition\n Public = BundleTrioOn\n Icon = bundle.tga\n"
                 " Tables = [ 10 11 12 ]\n SKUs = [ Loose { SKU = sku.one } ] }\n"
                 "Bare = { Class = cBundleDefinition\n Public = BundleTrioOn }\n"
                 "Lost = { Class = cBundleDefinition\n Public = BundleTrioOn\n Icon = nowhere.tga }\n");
    ASSERT_TRUE(load(pack));
    // Four records but three bundles: Loose is a product definition and is not counted.
    ASSERT_EQ(handler.m_Bundles.count, 3);
    Qo::SharedPointer<cBundleDefinition> trio = handler.FindBundle(Qo::PureString("Trio"));
    ASSERT_TRUE(trio);
    EXPECT_FALSE(handler.FindBundle(Qo::PureString("Missing")));
    ASSERT_EQ(trio->m_SKUs.count, 2);
    EXPECT_EQ(str(trio->GetDiscountSKU(0)), "sku.loose") << "a reference fills the first empty slot";
    EXPECT_EQ(str(trio->GetDiscountSKU(1)), "sku.one");
    // An index past the last product gives an empty text, so callers can ask without checking the
    // count.
    EXPECT_EQ(str(trio->GetDiscountSKU(2)), "");
    EXPECT_EQ(str(trio->GetPurchasedSKU()), "");
    EXPECT_TRUE(trio->m_IconTexture);
    // The Public key names a remote parameter, and this sink stands in for its source. The former
    // sink is put back afterwards, before this local goes out of scope.
    qotest::RecordingTelemetrySink sink;
    PlatformLib::TelemetrySink* previous = PlatformLib::SetTelemetrySink(&sink);
    EXPECT_FALSE(trio->IsPublic()) << "an undefined parameter is false";
    sink.parameters["BundleTrioOn"] = "0";
    EXPECT_FALSE(trio->IsPublic());
    sink.parameters["BundleTrioOn"] = "1";
    EXPECT_TRUE(trio->IsPublic());
    // The parameter is "1" at this point, so the missing icon is the one thing left that can keep
    // these two bundles from being public.
    EXPECT_FALSE(handler.FindBundle(Qo::PureString("Bare"))->IsPublic()) << "no icon";
    EXPECT_FALSE(handler.FindBundle(Qo::PureString("Lost"))->IsPublic()) << "an icon found nowhere";
    PlatformLib::SetTelemetrySink(previous);

    std::vector<cBundleDefinition*> announced;
    struct Listener {
        std::vector<cBundleDefinition*>* seen;
        void On(cBundleDefinition* b) { seen->push_back(b); }
    } listener{&announced};
    // The emitter is shared by all bundles and outlives this test, so the local listener must be
    // taken off again right after the purchase.
    cBundleValidatedEvent::Emitter().RegisterEventHandler(
        Qo::Delegate<void(cBundleDefinition*)>::create<Listener, &Listener::On>(listener));
    // The first argument is the index of the product bought, the second a bit mask over Tables. 5
    // sets bits 0 and 2, hence tables 10 and 12 but not 11; bit 40 has no table behind it and is
    // ignored. The shift needs a 64-bit 1.
    trio->OnPurchased(1, 5 | (1ull << 40));
    cBundleValidatedEvent::Emitter().UnregisterEventHandler(&listener);
    ASSERT_EQ(trio->m_PurchasedTables.count, 2);
    EXPECT_EQ(trio->m_PurchasedTables[0], 10);
    EXPECT_EQ(trio->m_PurchasedTables[1], 12);
    EXPECT_EQ(trio->m_PurchasedSKUIndex, 1);
    EXPECT_EQ(str(trio->GetPurchasedSKU()), "sku.one");
    EXPECT_EQ(announced, std::vector<cBundleDefinition*>{trio.get()});

    // The new pack has no bundles, so the catalogue's list empties. Shared ownership keeps trio
    // valid here, though the catalogue can no longer find it.
    ASSERT_TRUE(load(withTable("1", 2)));
    EXPECT_EQ(handler.m_Bundles.count, 0);
    EXPECT_EQ(str(trio->m_ConfigName), "Trio") << "held elsewhere, it outlives the reload";
}

} // namespace
} // namespace onlinetest
