/*
 * Checks how a table locates its logic file and what happens when no usable one is there. The
 * folder tests create files below the fixture's directory and query the static lookups, whose
 * results are relative paths. The table tests write a logic first, then build a table and read
 * back its name, objects and log, because the logic is read during the build. A small target type
 * with a settings-group property is registered here so that a hand-written binary logic can name
 * it.
 */
#include "mok/HostFixture.h"

#include "ZIvozo/Common/Core/GLStructuredPVP.h"
#include "writers/LogicBinWriter.h"

namespace moktest {

// A holder of a permanent-settings group (a name the product never uses).
class HostStorageHolder : public GLTarget {
    GL_DECLARE_TARGET(HostStorageHolder)
public:
    void Setgroup(PermanentStorageGroup* const& v) { group = v; }
    // Returns the address of the field, not a copy of the pointer, matching the getter form
    // AddProperty takes below.
    PermanentStorageGroup* const* Getgroup() const { return &group; }
    PermanentStorageGroup* group = nullptr;
};

GL_IMPLEMENT_TARGET(HostStorageHolder)

void HostStorageHolder::SetupTargetDesc(GLTargetDesc& desc, bool* registered) {
    // The base descriptor is copied in first; the property is then added on top and the finished
    // descriptor registered last.
    desc.SetupFrom(*GLTarget::GetDescStatic(), registered, "HostStorageHolder", &HostStorageHolder::Create,
                   false);
    // Static because AddProperty receives its address, which has to stay valid after this function
    // returns.
    static GLPermanentStorageGroupPVP provider;
    desc.AddProperty<&HostStorageHolder::Setgroup, &HostStorageHolder::Getgroup>("group", &provider, 0);
    GLTarget::RegisterTarget(&desc);
}

static const GLTypeRegistrar hostLocationTestTypes[] = {GL_TYPE_REGISTRAR(HostStorageHolder)};
GL_REGISTER_TYPES(hostLocationTestTypes);

namespace {

class LogicLocationTest : public HostTest {
protected:
    std::string Dir(const char* platform, const char* common, int n) {
        const Qo::String d = GLTable::FindGLDir(Qo::PureString(platform), Qo::PureString(common), n);
        // A null text becomes an empty string, so a failed search can be compared with "".
        return std::string(d.getText() ? d.getText() : "", size_t(d.getLength()));
    }
};

TEST_F(LogicLocationTest, VersionedFoldersComeFirstAndVersionZeroTriesOnlyTheUnversioned) {
    qotest::writeTreeFile(dir, "common/GL/3/skeleton_00.py", "x");
    qotest::writeTreeFile(dir, "platform/GL/skeleton_00.py", "x");
    // A decoy: a folder named 0 with a file in it must not be taken when version 0 is asked for.
    qotest::writeTreeFile(dir, "platform/GL/0/skeleton_00.py", "x");
    // The versioned folder is searched in both roots before any unversioned one, so common/GL/3
    // wins although platform/GL holds a file.
    EXPECT_EQ(Dir("platform", "common", 3), "common/GL/3");
    EXPECT_EQ(Dir("platform", "common", 0), "platform/GL");
    // Neither root has a folder 4, so the search falls back to the unversioned folder.
    EXPECT_EQ(Dir("platform", "common", 4), "platform/GL");
    EXPECT_EQ(Dir("nowhere", "none", 3), "");
    // An empty folder does not count.
    std::filesystem::create_directories(dir.path() + "/empty/GL/2");
    EXPECT_EQ(Dir("empty", "nothing", 2), "");
}

TEST_F(LogicLocationTest, TheBinaryFileBeatsTheScript) {
    // Files are added from the lowest priority to the highest and none is removed, so each later
    // lookup has to choose among all those present: .py, then .dbgl, then .bgl.
    qotest::writeTreeFile(dir, "game/GL/1/skeleton_00.py", "x");
    Qo::String name = GLTable::FindGLFileName(Qo::PureString("game/GL/1"));
    EXPECT_EQ(std::string(name.getText(), size_t(name.getLength())), "game/GL/1/skeleton_00.py");
    qotest::writeTreeFile(dir, "game/GL/1/skeleton.dbgl", "x");
    name = GLTable::FindGLFileName(Qo::PureString("game/GL/1"));
    EXPECT_EQ(std::string(name.getText(), size_t(name.getLength())), "game/GL/1/skeleton.dbgl");
    qotest::writeTreeFile(dir, "game/GL/1/skeleton.bgl", "x");
    name = GLTable::FindGLFileName(Qo::PureString("game/GL/1"));
    EXPECT_EQ(std::string(name.getText(), size_t(name.getLength())), "game/GL/1/skeleton.bgl");
}

TEST_F(LogicLocationTest, TheTableReadsItsVersionedLogicAndNegativeVersionsTakeTheTableInfos) {
    WriteLogic("game/GL/3", HostSnippet("Three"));
    WriteLogic("game/GL", HostSnippet("Plain"));
    info.version = 3;
    // The last argument is the version: -1 takes the 3 from info, while the 0 further down
    // overrides it and selects the unversioned folder.
    Build(0, 20, 2, -1);
    EXPECT_EQ(table->GetGLFolderNumber(), 3);
    EXPECT_EQ(std::string(table->GetName().GetText(), size_t(table->GetName().GetLength())), "Three");
    Build(0, 20, 2, 0);
    EXPECT_EQ(std::string(table->GetName().GetText(), size_t(table->GetName().GetLength())), "Plain");
}

TEST_F(LogicLocationTest, WithoutALogicFileTheTableLogsAndRunsWithoutObjects) {
    // Collecting starts before the build, since the message is logged while the table is made.
    qotest::LogLines lines(log_table);
    Build();
    // Only the table's own display object, made in its constructor.
    EXPECT_EQ(table->GetObjectCount(), 1);
    bool logged = false;
    for (const std::string& line : lines.lines)
        logged = logged || line.find("no logic file") != std::string::npos;
    EXPECT_TRUE(logged);
    table->Initialize();
    table->PreProcess(1.0f / 60);
    table->PostProcess(1.0f / 60, true);
    EXPECT_EQ(table->GetFrameCount(), 1);
}

TEST_F(LogicLocationTest, AMalformedBinaryFileLeavesNoLogicAndTheProfileKeepsItsSettings) {
    // The settings a good logic of this table stored earlier.
    sTableNodeBase* node = userProfile.tableNodeAlt(contextId);
    node->savedState = PlatformLib::RCOReference<DataBuffer>(new DataBuffer(16));
    // Kept only to compare identity at the end: a commit that stored a new buffer would change the
    // pointer.
    DataBuffer* old = node->savedState.Get();
    // Objects, a settings group, then a connection to an object that does not exist.
    qotest::LogicBinWriter w;
    w.Name("Broken");
    w.Object("HarnessPhases", "phases");
    w.Object("HostStorageHolder", "holder");
    w.EndObjects();
    // Index 1 is the holder, the second object written.
    w.BeginProperties(1);
    w.Property("group", "[grp]{ 1 }");
    w.EndObjectProperties();
    w.EndProperties();
    // Only objects 0 and 1 exist, so target 7 makes the file malformed. It comes last, after valid
    // objects and a valid group, so the checks below show that what was already read is dropped
    // again.
    w.Connection(0, "noSignal", 7, "noSlot");
    w.EndConnections();
    qotest::writeTreeFile(dir, "game/GL/1/skeleton.bgl", w.bytes);
    qotest::LogLines lines(log_table);
    Build();
    EXPECT_FALSE(table->IsLogicRead());
    // Only the table's own display object.
    EXPECT_EQ(table->GetObjectCount(), 1);
    EXPECT_EQ(table->FindObjectByShortID(GLStr::Ref("phases")), nullptr);
    EXPECT_EQ(table->GetSingleton(GLStr::Ref("HarnessPhases"), false), nullptr);
    EXPECT_EQ(table->GetName().GetLength(), 0);
    EXPECT_EQ(table->GetPermanentStorage()->GetGroupCount(), 0);
    int malformed = 0;
    for (const std::string& line : lines.lines)
        malformed += line.find("skeleton.bgl is malformed") != std::string::npos;
    EXPECT_EQ(malformed, 1);

    // The table runs; none of its commits (reset, first paused frame, shut-down) replaces the
    // profile's settings with empty ones.
    table->Initialize();
    table->PreProcess(1.0f / 60);
    table->PostProcess(1.0f / 60, true);
    table->PostProcess(1.0f / 60, false);
    table->Shutdown();
    EXPECT_TRUE(gltest::HarnessPhases::Log().empty());
    EXPECT_EQ(node->savedState.Get(), old);
    int kept = 0;
    for (const std::string& line : lines.lines)
        kept += line.find("the profile keeps the table's settings") != std::string::npos;
    // The message appears once although several commits are held back.
    EXPECT_EQ(kept, 1);
}

} // namespace
} // namespace moktest
