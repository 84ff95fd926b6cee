// The user profile: its file image written and read back, damaged and old files, the record
// loop, the tables section, the autosave timing, the load and save processes on the process
// manager, the exit path and the per-user handler.

#include "App/UserProfile.h"
#include "App/ShellSeams.h"
#include "App/UserProfileProcesses.h"
#include "App/UserProfileSeams.h"
#include "PlatformLib/SaveFileJob.h"
#include "PlatformLib/ShellServices.h"
#include "ZIvozo/Common/Core/DataBufferIOHandler.h"
#include "support/FileSystemSupport.h"
#include "support/KilledSave.h"
#include "support/LogLines.h"
#include "support/TestSupport.h"
#include "writers/ProfileWriter.h"

#include <gtest/gtest.h>

#include <errno.h>
#include <fstream>
#include <iterator>
#include <map>
#include <sys/stat.h>

using qotest::Bytes;
using qotest::ProfileHighScore;
using qotest::ProfileImageBuilder;
using qotest::ProfileNode;

// Sets and reads the handler's state directly. The handler is one shared object, so the setters
// also let the fixture return it to no user and not valid between tests.
struct cUserProfileHandlerTestAccess {
    static void SetUser(cUserProfileHandler& h, uint64_t id) { h.m_userId = id; }
    static void RequestLoad(cUserProfileHandler& h) { h.m_request = cUserProfileHandler::RequestLoad; }
    static void SetValid(cUserProfileHandler& h, bool valid) { h.m_valid = valid; }
    static int Request(const cUserProfileHandler& h) { return h.m_request; }
};

namespace {

// Installed tables by context id, and how often the profile notified the list.
class RecordingTableList : public ProfileSeams::TableList {
public:
    // Each table lists its default scores in the order they are handed out. An id without an entry
    // counts as not installed and gets no defaults.
    std::map<int, std::vector<std::pair<std::string, int64_t>>> tables;
    int loadedNotices = 0;

    bool findDefaultHighScores(int contextId, ProfileSeams::DefaultHighScores& out) override {
        auto it = tables.find(contextId);
        if (it == tables.end())
            return false;
        out.count = 0;
        for (auto& [name, score] : it->second) {
            out.names[out.count] = Qo::String(name.c_str());
            // The name and the score share one index, which advances only here, so the name has to
            // be stored first.
            out.scores[out.count++] = score;
        }
        return true;
    }
    void onProfileLoaded() override { ++loadedNotices; }
};

class RecordingTelemetry : public ProfileSeams::Telemetry {
public:
    int changes = 0;
    void profileChanged() override { ++changes; }
};

// A load process that finishes at once with the given error and bytes.
class FinishedLoadProcess : public cVudavivLoadProfileProcess {
public:
    // Error 0 leaves the process without an error, and empty bytes leave its data unset, so a test
    // can combine an error with or without bytes.
    FinishedLoadProcess(int error, const Bytes& bytes) {
        if (error)
            SetError(error);
        if (!bytes.empty())
            m_data =
                PlatformLib::DataBuffer::Copy(reinterpret_cast<const char*>(bytes.data()), int(bytes.size()));
    }
    // True reports the work as done on the first update, which is what lets consume() get by with
    // a single frame.
    bool OnWork(double) override { return true; }
};

// The stored name is taken by its length field and not up to a terminator.
std::u16string nameOf(const sTableLocalHighScoreEntry& e) {
    return std::u16string(reinterpret_cast<const char16_t*>(e.name), size_t(e.nameLength));
}

Qo::PureUcs2 profileUcs2(const std::u16string& s) {
    return Qo::PureUcs2(reinterpret_cast<const unsigned short*>(s.data()), int(s.size()));
}

// A file that cannot be opened gives empty bytes, the same as an empty file; some tests use this
// to show that nothing was written.
Bytes readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void writeFile(const std::string& path, const Bytes& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// Copies the bytes, so the result outlives the save process that owns the buffer. The reference
// must not be null.
Bytes bufferBytes(const PlatformLib::RCOReference<PlatformLib::DataBuffer>& b) {
    const uint8_t* p = reinterpret_cast<const uint8_t*>(b->GetData());
    return Bytes(p, p + b->GetLength());
}

// The nodes of a profile whose every table has one stored score, so that loading it marks
// no node used.
std::vector<ProfileNode> scoredNodes() {
    // 128 is the full number of nodes: the last index is 127, and tableNode(128) returns null.
    std::vector<ProfileNode> nodes(128);
    for (auto& node : nodes)
        node.scores = {{u"AAA", 1}};
    return nodes;
}

class UserProfileTest : public ::testing::Test {
protected:
    // The document path points into the temporary folder, so profile.dat is created there. Path
    // and seams are set before the profile is constructed.
    void SetUp() override {
        files.setNMaxOpenedFiles(8);
        setDocumentPath(Qo::PureString(dir.path().c_str()));
        ProfileSeams::setTableList(&tableList);
        ProfileSeams::setTelemetry(&telemetry);
        profile = std::make_unique<UserProfile>();
    }
    void TearDown() override {
        // The process pointers and the manager are globals that outlive the test. A save left
        // unfinished here would otherwise run during the next test, and the seams would point at
        // destroyed members.
        gLoadProcess = nullptr;
        gSaveProcess = nullptr;
        PlatformLib::gProcessManager.Reset();
        PlatformLib::SetSaveFileOperations(nullptr);
        ProfileSeams::setTableList(nullptr);
        ProfileSeams::setTelemetry(nullptr);
        setDocumentPath(Qo::PureString());
    }

    // The manager runs before the profile, so a process that finishes in this frame is already
    // done when the profile looks at it.
    void frame(float dt = 1.0f / 60) {
        PlatformLib::gProcessManager.Update();
        profile->process(dt);
    }
    // Hands the image straight to the parser, without a load process, so neither the loaded mark
    // nor the frame count plays a part.
    void load(const Bytes& image) { profile->setValuesFrom(image.data(), int(image.size())); }
    // Consumes a load process that ended with the error and bytes.
    void consume(int error, const Bytes& bytes) {
        gLoadProcess = new FinishedLoadProcess(error, bytes);
        frame();
    }
    // Gives the image held by the save under way, or empty bytes if there is none. Once the
    // profile has dropped the process the image is gone, so tests fetch it before the frames that
    // write it.
    Bytes saved() { return gSaveProcess ? bufferBytes(gSaveProcess->GetBuffer()) : Bytes(); }
    std::string profilePath() const { return dir.file("profile.dat"); }

    qotest::TempDir dir;
    // The engine's global file system with open-file slots, as the start-up leaves it.
    qotest::PackageManagerScope packages;
    // Declared before the scope that makes it the global file system, and so destroyed after that
    // scope has ended.
    Qo::FileSystem_General files;
    qotest::GlobalFileSystemScope global{files};
    RecordingTableList tableList;
    RecordingTelemetry telemetry;
    std::unique_ptr<UserProfile> profile;
};

// ---- Round trip ------------------------------------------------------------------------------

TEST_F(UserProfileTest, WriteGivesTheBuildersImageAndItLoadsBackEqual) {
    // The builder starts out as the image of a default profile. The test makes the same changes on
    // both sides, so the byte comparison covers the whole layout and not only the changed fields.
    ProfileImageBuilder expected;
    sTableNodeBase* node = profile->tableNodeAlt(3);
    node->bestScore = 123456789012345;
    node->flags |= 0x8002;
    node->installedSkins = 4;
    node->savedState = new DataBuffer(5);
    memcpy(node->savedState->GetData(), "state", 5);
    profile->AddLocalHighScore(3, profileUcs2(u"BOB"), 500);
    // Added second but stored first, because the list is sorted by score. The name is cut to three
    // characters, hence ALI in the expected image.
    profile->AddLocalHighScore(3, profileUcs2(u"ALICE"), 900);
    profile->flagsSection().SetFlags(0x00010001);
    expected.nodes[3] = {
        123456789012345, 0x8002, 4, Bytes{'s', 't', 'a', 't', 'e'}, {{u"ALI", 900}, {u"BOB", 500}}};
    expected.flags = 0x00010001;

    profile->write_();
    ASSERT_TRUE(gSaveProcess);
    EXPECT_EQ(saved(), expected.image());

    UserProfile copy;
    // Both calls return temporary copies that live until the end of this statement, so the pointer
    // stays valid while the image is parsed.
    copy.setValuesFrom(saved().data(), int(saved().size()));
    EXPECT_FALSE(copy.isCorrupt());
    const sTableNodeBase* back = copy.tablesSection().GetNodeAlt(3);
    EXPECT_EQ(back->bestScore, 123456789012345);
    EXPECT_EQ(back->flags & 0xFFFF, 0x8002u);
    EXPECT_EQ(back->installedSkins, 4);
    ASSERT_TRUE(back->savedState);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(back->savedState->GetData()), 5), "state");
    ASSERT_EQ(back->highScoreCount, 2);
    EXPECT_EQ(nameOf(back->highScores[0]), u"ALI");
    EXPECT_EQ(back->highScores[1].score, 500);
    EXPECT_EQ(copy.flagsSection().GetFlags(), 0x00010001u);
    // Nodes without stored scores take their defaults and so are marked used.
    EXPECT_TRUE(copy.tablesSection().IsChanged());
}

TEST_F(UserProfileTest, SectionsStayInTheirRegistrationOrder) {
    // The order decides where each record lies in the image. Tests below rely on it when they
    // replace records[0] as the tables and records[1] as the flags.
    ASSERT_EQ(profile->sectionCount(), 10);
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(profile->section(i)->GetID(), ProfileImageBuilder::ids[i]) << i;
}

// ---- Load process and its consumption ---------------------------------------------------------

TEST_F(UserProfileTest, FileIsReadOnTheFifthFrameAfterInitNeverEarlier) {
    // Every node gets a stored score and the flags get 77, a value the default profile does not
    // have, so a successful read can be told from a profile left as it was.
    ProfileImageBuilder image;
    image.nodes = scoredNodes();
    image.flags = 77;
    profile->init();
    for (int i = 1; i <= 4; ++i) {
        frame();
        EXPECT_FALSE(profile->loaded) << "frame " << i;
    }
    // Written only now: a read before the fifth frame would have missed it.
    writeFile(profilePath(), image.image());
    frame();
    EXPECT_TRUE(profile->loaded);
    EXPECT_EQ(profile->flagsSection().GetFlags(), 77u);
    // One finished load gives exactly one telemetry notice and one notice to the table list, and
    // the profile then lets go of the process.
    EXPECT_EQ(telemetry.changes, 1);
    EXPECT_EQ(tableList.loadedNotices, 1);
    EXPECT_FALSE(gLoadProcess);
}

TEST_F(UserProfileTest, MissingOrEmptyFileEndsWithErrorAndKeepsDefaults) {
    for (bool empty : {false, true}) {
        SCOPED_TRACE(empty ? "empty" : "missing");
        if (empty)
            writeFile(profilePath(), Bytes());
        gLoadProcess = cVudavivLoadProfileProcess::Create();
        // A second reference keeps the process alive after the profile has dropped gLoadProcess,
        // so its error code and data can still be checked.
        PlatformLib::PPtr<cVudavivLoadProfileProcess> process = gLoadProcess;
        // A fresh profile for each round, because the loaded mark of the first round would make
        // the second pass without any load.
        profile = std::make_unique<UserProfile>();
        profile->flagsSection().SetFlags(5);
        for (int i = 0; i < 5; ++i)
            frame();
        EXPECT_TRUE(profile->loaded);
        EXPECT_EQ(process->GetErrorCode(), -1);
        EXPECT_FALSE(process->GetData());
        EXPECT_FALSE(profile->isCorrupt());
        EXPECT_EQ(profile->flagsSection().GetFlags(), 5u);
    }
    // Counts both rounds: telemetry hears of each finished load, even a failed one, while the
    // table list hears of neither.
    EXPECT_EQ(telemetry.changes, 2);
    EXPECT_EQ(tableList.loadedNotices, 0);
}

TEST_F(UserProfileTest, LoadErrorCodesMarkDamageAndCopies) {
    struct Case {
        int error;
        bool corrupt, copied;
    } cases[] = {{-1, false, false}, {2, true, false}, {3, true, true}, {7, false, false}};
    // Codes 2 and 3 both mean damage and force a rewrite, and 3 also marks the profile as copied.
    // Both -1 and a code without a meaning of its own, such as 7, only end the loading.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.error);
        profile = std::make_unique<UserProfile>();
        consume(c.error, Bytes());
        EXPECT_TRUE(profile->loaded);
        EXPECT_EQ(profile->isCopied(), c.copied);
        EXPECT_EQ(profile->rewritePending, c.corrupt);
        EXPECT_EQ(profile->isCorrupt(), c.corrupt);
    }
}

TEST_F(UserProfileTest, TableListIsNotifiedOnlyAfterAValidHeaderAndCrc) {
    const Bytes good = ProfileImageBuilder().image();
    Bytes badCrc = good;
    // Byte 4 lies in the CRC half of the 8-byte header, so the length N stays correct and the
    // mismatch alone is tested.
    badCrc[4] ^= 1;
    struct Case {
        const char* name;
        Bytes image;
        int notices;
    } cases[] = {
        {"valid", good, 1},
        {"crc mismatch", badCrc, 0},
        {"N too large", ProfileImageBuilder::profileImage(ProfileImageBuilder().payload(), 100000), 0},
        {"headerless legacy", qotest::headerlessLegacyProfile(10, 0, {}), 0},
        {"versioned legacy", ProfileImageBuilder::profileImage(qotest::legacyProfilePayload(12, 0, {})), 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        tableList.loadedNotices = 0;
        UserProfile p;
        p.setValuesFrom(c.image.data(), int(c.image.size()));
        EXPECT_EQ(tableList.loadedNotices, c.notices);
    }
}

// ---- Damaged files ----------------------------------------------------------------------------

TEST_F(UserProfileTest, DamagedFileKeepsValuesClearsSensitiveDataAndForcesTheNextWrite) {
    tableList.tables[2] = {{"Ann", 3000}, {"Bo", 2000}};
    const Bytes payload = ProfileImageBuilder().payload();
    // The CRC case is meant for payloads of at least 256 bytes; this stops the test if the default
    // payload ever becomes shorter than that.
    ASSERT_GE(payload.size(), 256u);
    Bytes badCrc = ProfileImageBuilder::profileImage(payload);
    badCrc[4] ^= 0x40;
    struct Case {
        const char* name;
        Bytes image;
    } cases[] = {
        {"N above length - 8", ProfileImageBuilder::profileImage(payload, int64_t(payload.size()) + 1)},
        {"negative N", ProfileImageBuilder::profileImage(payload, 0xFFFFFFF0u)},
        {"crc mismatch, N >= 256", badCrc},
        {"shorter than a header", Bytes{1, 2, 3}},
    };
    // Earlier tests may have raised the levels.
    const Qo::LogLevel rootLevel = Qo::log.level, profileLevel = log_profile.level;
    Qo::log.setLevel(Qo::LogLevel_NOTICE);
    log_profile.setLevel(Qo::LogLevel_NOTICE);
    qotest::LogLines logged(log_profile);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        logged.lines.clear();
        profile = std::make_unique<UserProfile>();
        profile->flagsSection().SetFlags(9);
        // The pointer is taken before the load and read after it: loading resets a node in place
        // and does not move it.
        sTableNodeBase* node = profile->tableNodeAlt(7);
        node->bestScore = 99;
        node->installedSkins = 3;
        profile->AddLocalHighScore(7, profileUcs2(u"KIM"), 10);
        consume(0, c.image);
        EXPECT_EQ(profile->flagsSection().GetFlags(), 9u);
        // Only the sensitive values fall back, the best score to 0 and the skins to 1. The flags
        // and the player's own high score survive.
        EXPECT_EQ(node->bestScore, 0);
        EXPECT_EQ(node->installedSkins, 1);
        EXPECT_EQ(node->highScoreCount, 1);
        // The pending-score list is empty and due to be written.
        EXPECT_EQ(profile->scoreList().GetCount(), 0);
        EXPECT_TRUE(profile->scoreList().IsChanged());
        // An installed table keeps its default high scores.
        const sTableNodeBase* installed = profile->tablesSection().GetNodeAlt(2);
        ASSERT_EQ(installed->highScoreCount, 2);
        EXPECT_EQ(nameOf(installed->highScores[0]), u"Ann");
        EXPECT_TRUE(profile->rewritePending);
        // Asking clears the mark: the first call reports the damage and the second finds it gone,
        // so one damaged file is reported once.
        EXPECT_TRUE(profile->isCorrupt());
        EXPECT_FALSE(profile->isCorrupt());
        // One line names the damage.
        EXPECT_EQ(logged.lines.size(), 1u);
    }
    log_profile.setLevel(profileLevel);
    Qo::log.setLevel(rootLevel);
}

TEST_F(UserProfileTest, PendingRewriteWritesWhenNoSectionChanged) {
    ProfileImageBuilder image;
    // A node without a score would take its defaults and mark the tables section as changed, and
    // the first write below would then start a save.
    image.nodes = scoredNodes();
    load(image.image());
    for (int i = 0; i < profile->sectionCount(); ++i)
        EXPECT_FALSE(profile->section(i)->IsChanged()) << i;
    profile->write_();
    EXPECT_FALSE(gSaveProcess);
    // Stands for what a damaged load leaves behind. The flag starts a save although no section
    // changed, and starting that save clears it.
    profile->rewritePending = true;
    profile->write_();
    ASSERT_TRUE(gSaveProcess);
    EXPECT_EQ(saved(), image.image());
    EXPECT_FALSE(profile->rewritePending);
}

// ---- Legacy files -----------------------------------------------------------------------------

TEST_F(UserProfileTest, LegacyFormsReadTheirTableRecordsAndFlags) {
    std::vector<ProfileNode> nodes(45);
    nodes[0].best = 1000;
    // Apart from the used mark, 0x40000003 has to come back as 3.
    nodes[0].flags = 0x40000003;
    nodes[0].state = Bytes{1, 2, 3};
    // Twelve scores from 100 down to 89. Ten are kept, so the entry at index 9 is 91, and 90 and
    // 89 are lost.
    for (int i = 0; i < 12; ++i)
        nodes[44].scores.push_back({u"PLAYER", 100 - i});
    // The flags word is the upper half of this options word: 0xABCD0014 gives 0xABCD, and the low
    // half 0x0014 does not appear in it.
    const uint32_t options = 0xABCD0014;
    struct Case {
        const char* name;
        Bytes image;
    } cases[] = {
        {"headerless version 10", qotest::headerlessLegacyProfile(10, options, nodes)},
        {"versioned 12 behind a header",
         ProfileImageBuilder::profileImage(qotest::legacyProfilePayload(12, options, nodes))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        UserProfile p;
        p.setValuesFrom(c.image.data(), int(c.image.size()));
        EXPECT_FALSE(p.isCorrupt());
        EXPECT_EQ(p.flagsSection().GetFlags(), 0xABCDu);
        const sTableNodeBase* first = p.tablesSection().GetNodeAlt(0);
        EXPECT_EQ(first->bestScore, 1000);
        EXPECT_EQ(first->flags & ~sTableNodeBase::kFlagUsed, 0x00000003u);
        ASSERT_TRUE(first->savedState);
        EXPECT_EQ(first->savedState->GetSize(), 3u);
        const sTableNodeBase* last = p.tablesSection().GetNodeAlt(44);
        ASSERT_EQ(last->highScoreCount, 10);
        EXPECT_EQ(nameOf(last->highScores[0]), u"PLA");
        EXPECT_EQ(last->highScores[9].score, 91);
    }
}

// ---- The record loop --------------------------------------------------------------------------

TEST_F(UserProfileTest, UnknownRecordIsSkippedBySize) {
    ProfileImageBuilder image;
    std::vector<Bytes> records = image.records();
    // Nothing handles id 9, so its 40 bytes must be stepped over by the stated size. The insertion
    // moves the flags record from index 1 to 2, where it is replaced; reading 0x1234 shows the
    // loop came out at the right place.
    records.insert(records.begin() + 1, qotest::profileRecord(9, 1, Bytes(40, 0xEE)));
    records[2] = qotest::profileFlagsRecord(0x1234);
    load(ProfileImageBuilder::profileImage(ProfileImageBuilder::payloadOf(records)));
    EXPECT_EQ(profile->flagsSection().GetFlags(), 0x1234u);
}

TEST_F(UserProfileTest, BadRecordSizesEndTheLoop) {
    const Bytes flags = qotest::profileFlagsRecord(0x55);
    struct Case {
        const char* name;
        std::vector<Bytes> records;
        // A word of 7 means the flags record was not applied, and 0 that it was reached but held
        // less than a whole word. In the last row the flags are read first, and the five bytes
        // left over are too few for another record.
        uint32_t word; // the flags word afterwards (starting at 7)
    } cases[] = {
        {"negative size before", {qotest::profileRecord(9, 1, Bytes(4), -5), flags}, 7},
        {"oversized before", {qotest::profileRecord(9, 1, Bytes(4), 1000), flags}, 7},
        {"negative flags size", {qotest::profileFlagsRecord(0x55, -2)}, 7},
        {"flags size 0", {qotest::profileRawRecord(2, Bytes{})}, 0},
        {"flags record of 3 bytes", {qotest::profileRawRecord(2, Bytes{1, 2, 3})}, 0},
        {"five bytes left", {flags, Bytes{2, 0, 4, 0, 0}}, 0x55},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        UserProfile p;
        p.flagsSection().SetFlags(7);
        const Bytes image = ProfileImageBuilder::profileImage(ProfileImageBuilder::payloadOf(c.records));
        p.setValuesFrom(image.data(), int(image.size()));
        EXPECT_EQ(p.flagsSection().GetFlags(), c.word);
    }
}

// ---- The tables section -----------------------------------------------------------------------

TEST_F(UserProfileTest, VersionOneTablesFillTheFirstSixtyFourNodes) {
    std::vector<ProfileNode> nodes(64);
    for (auto& node : nodes) {
        node.best = 5;
        node.skins = 9; // not stored in version 1
    }
    // Takes both ends of the stored half and both ends of the other half. Nodes 0 and 63 take the
    // stored 5, node 64 keeps its 11, and the skins stay at 2 on either side.
    for (int i : {0, 63, 64, 127}) {
        profile->tableNodeAlt(i)->installedSkins = 2;
        profile->tableNodeAlt(i)->bestScore = 11;
    }
    std::vector<Bytes> records = ProfileImageBuilder().records();
    records[0] = qotest::profileTablesRecord(nodes, 1);
    load(ProfileImageBuilder::profileImage(ProfileImageBuilder::payloadOf(records)));
    EXPECT_EQ(profile->tableNodeAlt(0)->bestScore, 5);
    EXPECT_EQ(profile->tableNodeAlt(63)->bestScore, 5);
    EXPECT_EQ(profile->tableNodeAlt(63)->installedSkins, 2);
    EXPECT_EQ(profile->tableNodeAlt(64)->bestScore, 11);
    EXPECT_EQ(profile->tableNodeAlt(127)->installedSkins, 2);
}

TEST_F(UserProfileTest, UnknownTablesVersionIsSkippedAndResetsAllNodes) {
    tableList.tables[1] = {{"Zed", 50}};
    profile->tableNodeAlt(1)->bestScore = 3;
    profile->tableNodeAlt(1)->baseNode = 4;
    std::vector<Bytes> records = ProfileImageBuilder().records();
    // Version 4 is not known, so the content is skipped by its size. That the flags record behind
    // it gives 0x99 shows the loop went on.
    records[0] = qotest::profileTablesRecord({}, 4);
    records[1] = qotest::profileFlagsRecord(0x99);
    load(ProfileImageBuilder::profileImage(ProfileImageBuilder::payloadOf(records)));
    const sTableNodeBase* node = profile->tablesSection().GetNodeAlt(1);
    EXPECT_EQ(node->bestScore, 0);
    EXPECT_EQ(node->baseNode, -1);
    // The reset leaves even an installed table without scores. Its default entry appears only with
    // the explicit call below.
    EXPECT_EQ(node->highScoreCount, 0);
    EXPECT_EQ(profile->flagsSection().GetFlags(), 0x99u);
    profile->SetDefaultLocalHighscores();
    EXPECT_EQ(node->highScoreCount, 1);
}

TEST_F(UserProfileTest, HighScoreListKeepsTheBestTenWithShortNames) {
    // The scores arrive in rising order from 100 to 1000, so each new one goes to the top and the
    // list ends up full.
    sTableNodeBase node;
    for (int i = 1; i <= 10; ++i)
        node.AddLocalHighScore(profileUcs2(u"ABCDE"), i * 100);
    EXPECT_EQ(node.highScores[0].score, 1000);
    EXPECT_EQ(nameOf(node.highScores[0]), u"ABC");
    // 50 is below the tenth score, 100, and is dropped. 550 then goes between 600 and 500, at
    // index 5, and pushes the 100 out, which leaves 200 last.
    node.AddLocalHighScore(profileUcs2(u"LOW"), 50);
    EXPECT_EQ(node.highScores[9].score, 100);
    node.AddLocalHighScore(profileUcs2(u"MID"), 550);
    ASSERT_EQ(node.highScoreCount, 10);
    EXPECT_EQ(node.highScores[4].score, 600);
    EXPECT_EQ(nameOf(node.highScores[5]), u"MID");
    EXPECT_EQ(node.highScores[6].score, 500);
    EXPECT_EQ(node.highScores[9].score, 200);
    // An empty name is ignored by the profile.
    profile->AddLocalHighScore(0, Qo::PureUcs2(), 10);
    EXPECT_EQ(profile->tableNodeAlt(0)->highScoreCount, 0);
}

TEST_F(UserProfileTest, SkinVariantSharesItsBaseTablesNode) {
    UserProfileTablesSection& tables = profile->tablesSection();
    tables.ResetToDefault();
    tables.GetNodeAlt(9)->baseNode = 5;
    tables.ResetToDefault();
    tables.GetNodeAlt(9)->baseNode = 5;
    // Cleared so that the used mark checked below can only come from the tableNode call. The call
    // returns the base node 5 but marks the variant, node 9.
    tables.GetNodeAlt(9)->flags = 0;
    EXPECT_EQ(profile->tableNode(9), tables.GetNodeAlt(5));
    EXPECT_TRUE(tables.GetNodeAlt(9)->flags & sTableNodeBase::kFlagUsed);
    EXPECT_EQ(profile->tableNode(128), nullptr);
}

TEST_F(UserProfileTest, StoredCountsAndStateLengthsAreBounded) {
    ProfileNode negative, twenty, longState, pastRecord;
    // The count is stored as the byte 0xFF, which is read back as -1 and taken as no entries.
    negative.count = -1 & 0xFF;
    for (int i = 0; i < 20; ++i)
        twenty.scores.push_back({u"X", i});
    longState.state = Bytes(32, 0x5A);
    // 1 << 20 bytes of state reach far past the end of the record. Placed in node 127, the last
    // one, the bad length has no later node to disturb.
    pastRecord.stateLength = 1 << 20;
    std::vector<ProfileNode> nodes(128);
    nodes[0] = negative;
    nodes[1] = twenty;
    // Only ten of the twenty entries are kept, but all twenty must be consumed, or the fields of
    // nodes 2 and 3 would be read from the wrong place.
    nodes[2] = longState;
    nodes[3] = ProfileNode();
    nodes[3].best = 77; // read after the 20 entries of node 1
    nodes[127] = pastRecord;
    // Both nodes already own a four-byte state. The load has to replace it with 32 bytes in node 2
    // and to remove it in node 127, where the stored length cannot be met.
    profile->tableNodeAlt(2)->savedState = new DataBuffer(4);
    sTableNodeBase* last = profile->tableNodeAlt(127);
    last->savedState = new DataBuffer(4);
    std::vector<Bytes> records = ProfileImageBuilder().records();
    records[0] = qotest::profileTablesRecord(nodes);
    load(ProfileImageBuilder::profileImage(ProfileImageBuilder::payloadOf(records)));
    EXPECT_EQ(profile->tableNodeAlt(0)->highScoreCount, 0);
    EXPECT_EQ(profile->tableNodeAlt(1)->highScoreCount, 10);
    EXPECT_EQ(profile->tableNodeAlt(3)->bestScore, 77);
    const sTableNodeBase* replaced = profile->tableNodeAlt(2);
    ASSERT_TRUE(replaced->savedState);
    EXPECT_EQ(replaced->savedState->GetSize(), 32u);
    EXPECT_EQ(replaced->savedState->GetData()[31], 0x5A);
    EXPECT_FALSE(last->savedState);
}

// ---- Autosave ---------------------------------------------------------------------------------

TEST_F(UserProfileTest, FirstAutosaveComesFiveSecondsAfterConstruction) {
    // write() only asks for an autosave and also puts it off by a second: 5 + 1 = 6 seconds, so
    // nothing is saved after 5.9 and the save comes by 6.1.
    profile->write();
    frame(5.9f);
    EXPECT_FALSE(gSaveProcess);
    frame(0.2f);
    EXPECT_TRUE(gSaveProcess);
}

TEST_F(UserProfileTest, ChangesRightAfterASaveDelayTheNextOneToThirtyThreeSeconds) {
    // Starting from zero leaves just the 30 seconds that the save adds. Three write() calls bring
    // one more second each, which makes 33.
    profile->autosaveCountdown = 0;
    profile->write_();
    ASSERT_TRUE(gSaveProcess);
    for (int i = 0; i < 3; ++i)
        profile->write();
    float elapsed = 0;
    // The dirty mark clears when the autosave starts. The limit of 100 ends the loop if it never
    // does, and steps of half a second keep the result below 34.
    while (profile->dirty && elapsed < 100) {
        frame(0.5f);
        elapsed += 0.5f;
    }
    EXPECT_GE(elapsed, 33.0f);
    EXPECT_LT(elapsed, 34.0f);
}

TEST_F(UserProfileTest, ForceWriteIgnoresTheCountdownAndAddsThirtySeconds) {
    profile->autosaveCountdown = 12;
    profile->forceWrite();
    EXPECT_TRUE(gSaveProcess);
    // The 30 seconds are added to the 12 still left, not put in their place. The per-user handler
    // receives a save request by the same call.
    EXPECT_FLOAT_EQ(profile->autosaveCountdown, 42);
    EXPECT_EQ(cUserProfileHandlerTestAccess::Request(*cUserProfileHandler::Get()),
              cUserProfileHandler::RequestSave);
}

// ---- Save process -----------------------------------------------------------------------------

namespace {
// Takes the place of the rename step only. The data is really written and synced, and the save
// fails just where the new file would replace the old one.
int failingRename(const char*, const char*) {
    errno = EIO;
    return -1;
}
} // namespace

TEST_F(UserProfileTest, SaveWritesOnItsSecondFrameThroughTheSafeSavePath) {
    profile->write_();
    // Copied now, because the profile drops the process, and its buffer with it, in the frame that
    // completes the save.
    const Bytes image = saved();
    PlatformLib::gProcessManager.Update();
    EXPECT_FALSE(gSaveProcess->HasWritten());
    frame();
    EXPECT_EQ(readFile(profilePath()), image);
    struct stat info;
    ASSERT_EQ(stat(profilePath().c_str(), &info), 0);
    // Only the owner may read or write the saved file.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    EXPECT_FALSE(gSaveProcess);
    EXPECT_EQ(telemetry.changes, 1);
}

TEST_F(UserProfileTest, FailedSaveKeepsTheOldFileAndMarksTheProfileDirty) {
    writeFile(profilePath(), Bytes{'o', 'l', 'd'});
    // Static, because the save code is given a pointer to the table and uses it in later frames;
    // TearDown takes it away again.
    static const PlatformLib::SaveFileOperations failing = {::write, ::fsync, failingRename};
    PlatformLib::SetSaveFileOperations(&failing);
    profile->write_();
    PlatformLib::PPtr<cVudavivSaveProfileProcess> process = gSaveProcess;
    frame();
    frame();
    EXPECT_TRUE(process->HasError());
    EXPECT_EQ(readFile(profilePath()), (Bytes{'o', 'l', 'd'}));
    // The mark is set again so that a later autosave or the exit path tries once more, though the
    // save process itself is gone.
    EXPECT_TRUE(profile->dirty);
    EXPECT_FALSE(gSaveProcess);
}

// The boxes the profile asks the GUI frame for.
struct BoxFrame : Seams::GuiFrame {
    // Each entry is the text and the button joined by a space, so one comparison covers both and
    // the number of boxes.
    std::vector<std::string> boxes;
    void showMessageBox(const Qo::PureString& text, const Qo::PureString& button) override {
        boxes.push_back(std::string(text.getText(), size_t(text.getLength())) + " " +
                        std::string(button.getText(), size_t(button.getLength())));
    }
};

// A data folder that is a regular file, or a write the system refuses: the old file stays,
// standard error names the folder and the reason once, and one notice box is asked for,
// however often the saves (the process's, the autosave's, the exit path's) fail again.
TEST_F(UserProfileTest, AFailedSaveIsSaidOnceOnStandardErrorAndInOneBox) {
    struct Case {
        bool folderIsAFile;
        std::string reason;
    };
    // The reasons are the system's own texts for ENOTDIR and EIO. The first comes from using a
    // regular file as the folder, the second from the failing rename.
    for (const Case& c : {Case{true, "Not a directory"}, Case{false, "Input/output error"}}) {
        SCOPED_TRACE(c.reason);
        // A new profile has reported nothing yet, so the second case can expect its own line and
        // box.
        profile = std::make_unique<UserProfile>();
        std::string folder = dir.path();
        if (c.folderIsAFile) {
            folder = dir.file("data-file");
            writeFile(folder, Bytes{'n', 'o', 't'});
            setDocumentPath(Qo::PureString(folder.c_str()));
        } else {
            writeFile(profilePath(), Bytes{'o', 'l', 'd'});
            static const PlatformLib::SaveFileOperations failing = {::write, ::fsync, failingRename};
            PlatformLib::SetSaveFileOperations(&failing);
        }
        BoxFrame boxes;
        Seams::GuiFrame* previous = Seams::current.guiFrame;
        Seams::current.guiFrame = &boxes;
        ::testing::internal::CaptureStderr();
        // Three failures follow: two saves through the process, each given its two frames, and one
        // through the exit path.
        profile->write_();
        frame();
        frame();
        profile->write_();
        frame();
        frame();
        profile->write();
        EXPECT_FALSE(profile->writeNow());
        frame();
        // The capture ends and the globals are put back before the checks, so failure messages are
        // not swallowed and nothing keeps pointing at the local box frame.
        const std::string said = ::testing::internal::GetCapturedStderr();
        Seams::current.guiFrame = previous;
        PlatformLib::SetSaveFileOperations(nullptr);
        setDocumentPath(Qo::PureString(dir.path().c_str()));
        EXPECT_EQ(said, "pinball: the profile cannot be saved in " + folder + ": " + c.reason + "\n");
        EXPECT_EQ(boxes.boxes, (std::vector<std::string>{"PROFILE_SAVE_FAILED MBOK"}));
        EXPECT_TRUE(profile->dirty);
        if (c.folderIsAFile)
            EXPECT_EQ(readFile(folder), (Bytes{'n', 'o', 't'}));
        else
            EXPECT_EQ(readFile(profilePath()), (Bytes{'o', 'l', 'd'}));
    }
}

TEST_F(UserProfileTest, ASaveKilledWhileWritingLeavesTheOldProfileWhole) {
    ProfileImageBuilder old;
    old.nodes = scoredNodes();
    writeFile(profilePath(), old.image());
    load(old.image());
    // Gives the new image a value that differs from the file, so the last check can tell the old
    // profile, with flags 0, from a half-finished save.
    profile->flagsSection().SetFlags(1);
    ::testing::FLAGS_gtest_death_test_style = "threadsafe";
    // The block runs in a child process that has to die by SIGKILL, which shows that it got as far
    // as writing. The empty pattern accepts whatever it printed.
    EXPECT_EXIT(
        {
            qotest::KillInsideSaveWrites();
            profile->write();
            profile->writeNow();
        },
        ::testing::KilledBySignal(SIGKILL), "");
    EXPECT_EQ(readFile(profilePath()), old.image());
    // The survivor still loads.
    auto reread = std::make_unique<UserProfile>();
    const Bytes kept = readFile(profilePath());
    reread->setValuesFrom(kept.data(), int(kept.size()));
    EXPECT_EQ(reread->flagsSection().GetFlags(), 0u);
}

TEST_F(UserProfileTest, SecondWriteWithinTwoFramesStillGetsItsImageWritten) {
    ProfileImageBuilder image;
    image.nodes = scoredNodes();
    // Loading an image whose nodes all have scores leaves no section changed, so the flags set
    // next are the only difference to save.
    load(image.image());
    profile->flagsSection().SetFlags(1);
    profile->write_();
    image.flags = 1;
    // One frame is not enough: the save writes on its second. The next write_() finds no changes,
    // yet it must neither cancel the waiting save nor lose its image, so the file has to end up
    // with flags 1.
    frame();
    // Nothing changed since the first image refreshed the snapshots.
    profile->write_();
    ASSERT_TRUE(gSaveProcess);
    frame();
    frame();
    EXPECT_EQ(readFile(profilePath()), image.image());
}

TEST_F(UserProfileTest, ExitPathWritesADirtyProfileOrASaveUnderWayAtOnce) {
    // With nothing to write the exit path still reports success, and it starts no save.
    EXPECT_TRUE(profile->writeNow());
    EXPECT_FALSE(gSaveProcess);
    profile->write();
    // The file is complete when the call returns; no frame runs in between, as none would at
    // program exit.
    EXPECT_TRUE(profile->writeNow());
    EXPECT_EQ(readFile(profilePath()), ProfileImageBuilder().image());
    EXPECT_FALSE(gSaveProcess);
    EXPECT_FALSE(profile->dirty);

    profile->flagsSection().SetFlags(3);
    profile->write_();
    ASSERT_TRUE(gSaveProcess);
    // Here the change is held by a save that has not written yet. The exit path has to finish it
    // and not only look at the dirty mark.
    EXPECT_TRUE(profile->writeNow());
    ProfileImageBuilder expected;
    expected.flags = 3;
    EXPECT_EQ(readFile(profilePath()), expected.image());
    // The frames afterwards show that nothing left in the process manager overwrites the file.
    frame();
    frame();
    EXPECT_EQ(readFile(profilePath()), expected.image());
}

TEST_F(UserProfileTest, ShellExitSeamWritesTheProgramsProfile) {
    Seams::PlayerData shell;
    // The seam reaches the program's global profile and not the fixture's, so that one is made
    // dirty. The expected image is the default one, so the global profile must still hold its
    // defaults here.
    userProfile.write();
    shell.profileWriteNow();
    EXPECT_FALSE(userProfile.dirty);
    EXPECT_EQ(readFile(profilePath()), ProfileImageBuilder().image());
}

// ---- Per-user handler -------------------------------------------------------------------------

class UserProfileHandlerTest : public UserProfileTest {
protected:
    void SetUp() override {
        // The base comes first, so the paths and the file system are ready before the handler is
        // touched. The handler is then put into a known state, whatever an earlier test left.
        UserProfileTest::SetUp();
        handler = cUserProfileHandler::Get();
        cUserProfileHandlerTestAccess::SetUser(*handler, cUserProfileHandler::kNoUser);
        cUserProfileHandlerTestAccess::SetValid(*handler, false);
        handler->loadedEvent.RegisterEventHandler(
            Delegate::create<UserProfileHandlerTest, &UserProfileHandlerTest::OnLoaded>(*this));
    }
    void TearDown() override {
        // The handler outlives the fixture, so the delegate has to go before the object it points
        // at. The base is torn down last, the reverse of SetUp.
        handler->loadedEvent.UnregisterEventHandler(this);
        cUserProfileHandlerTestAccess::SetUser(*handler, cUserProfileHandler::kNoUser);
        cUserProfileHandlerTestAccess::SetValid(*handler, false);
        UserProfileTest::TearDown();
    }
    using Delegate = PlatformLib::Event<void()>::Delegate;
    void OnLoaded() { ++loadedEvents; }
    // The user id is set before the request, since it selects the file. A single OnWork call
    // carries out the whole load, so callers can check the result at once.
    void loadFor(uint64_t id) {
        cUserProfileHandlerTestAccess::SetUser(*handler, id);
        cUserProfileHandlerTestAccess::RequestLoad(*handler);
        handler->OnWork(0);
    }

    cUserProfileHandler* handler = nullptr;
    int loadedEvents = 0;
};

TEST_F(UserProfileHandlerTest, NeverValidAndItsSaveStopsWithoutAUser) {
    handler->tablesSection().GetNodeAlt(0);
    // Without a user the request is taken and dropped. The number in the file name below is the
    // largest 64-bit value, the id that stands for no user, and no file may appear under it.
    handler->Save();
    handler->OnWork(0);
    EXPECT_FALSE(handler->IsValid());
    EXPECT_EQ(cUserProfileHandlerTestAccess::Request(*handler), cUserProfileHandler::RequestNone);
    EXPECT_TRUE(dir.path().empty() || readFile(dir.file("profile_18446744073709551615.dat")).empty());
}

TEST_F(UserProfileHandlerTest, LoadReadsTheUsersFileOrFallsBackToDefaults) {
    EXPECT_EQ(std::string(handler->GetProfileName().getText(), size_t(handler->GetProfileName().getLength())),
              dir.path() + "/profile_" + std::to_string(~uint64_t(0)) + ".dat");
    std::vector<ProfileNode> nodes(128);
    nodes[6].best = 4242;
    // The middle record has an id the handler does not know. It must be skipped by size for the
    // volumes behind it to arrive.
    const std::vector<Bytes> records = {qotest::profileTablesRecord(nodes),
                                        qotest::profileRecord(9, 1, Bytes(3)),
                                        qotest::profileRecord(4, 1, qotest::ProfileVolumes{0.25f}.data())};
    const Bytes good = qotest::perUserProfileImage(records);
    Bytes badCrc = good;
    badCrc[4] ^= 1;
    struct Case {
        const char* name;
        uint64_t id;
        Bytes file; // empty: no file
        bool loaded;
    } cases[] = {
        {"missing", 7, {}, false},
        {"bad crc", 8, badCrc, false},
        {"N too large", 9, qotest::perUserProfileImage(records, 1 << 20), false},
        {"good", 12345678901234ull, good, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir.file("profile_" + std::to_string(c.id) + ".dat");
        if (!c.file.empty())
            writeFile(path, c.file);
        // A value that is neither the default 0 nor the stored 4242, so both outcomes show that
        // the load changed the node.
        handler->tablesSection().GetNodeAlt(6)->bestScore = 1;
        loadedEvents = 0;
        loadFor(c.id);
        // Loaded means the attempt is over, even when it failed. Success shows in the values and
        // in the event, which fires for the good file alone.
        EXPECT_TRUE(handler->HasLoaded());
        EXPECT_FALSE(handler->IsValid());
        EXPECT_EQ(handler->tablesSection().GetNodeAlt(6)->bestScore, c.loaded ? 4242 : 0);
        EXPECT_EQ(handler->sfxSection().values.sfxVolume, c.loaded ? 0.25f : 0.5f);
        EXPECT_EQ(loadedEvents, c.loaded ? 1 : 0);
    }
}

} // namespace
