// The host's debug dump: what it asks to dump, and in which order.

#include "mok/HostFixture.h"

#include "ZIvozo/Common/Core/GLResource.h"
#include "ZIvozo/Common/LogicControl/TaskManager.h"

namespace moktest {

std::vector<std::string>& DumpLog() {
    static std::vector<std::string> log;
    return log;
}

// A game mode and a task manager that record their dumps (names the product never uses).
class HostDumpOwner : public GLResourceOwner {
    GL_DECLARE_TARGET(HostDumpOwner)
public:
    void Dump(bool all) override {
        DumpLog().push_back(gltest::IdOf(this) + (all ? " all" : " some"));
        GLResourceOwner::Dump(all);
    }
};

class HostDumpTasks : public TaskManager {
    GL_DECLARE_TARGET(HostDumpTasks)
public:
    void Dump() override { DumpLog().push_back(gltest::IdOf(this)); }
};

GL_IMPLEMENT_TARGET(HostDumpOwner)
GL_IMPLEMENT_TARGET(HostDumpTasks)

void HostDumpOwner::SetupTargetDesc(GLTargetDesc& desc, bool* registered) {
    desc.SetupFrom(*GLResourceOwner::GetDescStatic(), registered, "HostDumpOwner", &HostDumpOwner::Create,
                   false);
    GLTarget::RegisterTarget(&desc);
}

void HostDumpTasks::SetupTargetDesc(GLTargetDesc& desc, bool* registered) {
    desc.SetupFrom(*TaskManager::GetDescStatic(), registered, "HostDumpTasks", &HostDumpTasks::Create, false);
    GLTarget::RegisterTarget(&desc);
}

static const GLTypeRegistrar hostDumpTestTypes[] = {GL_TYPE_REGISTRAR(HostDumpOwner),
                                                    GL_TYPE_REGISTRAR(HostDumpTasks)};
GL_REGISTER_TYPES(hostDumpTestTypes);

namespace {

using Lines = std::vector<std::string>;

class DumpTest : public HostTest {};

TEST_F(DumpTest, OwnersRunningFirstFromTheLastThenTheDisplayThenEveryTaskManager) {
    gltest::Snippet s({"HostDumpOwner", "HostDumpTasks"}, "T1");
    s.Object("tasksA", "HostDumpTasks")
        .Object("low", "HostDumpOwner")
        .Property("low", "priority", "1")
        .Object("high", "HostDumpOwner")
        .Property("high", "priority", "3")
        .Object("mid", "HostDumpOwner")
        .Property("mid", "priority", "2")
        .Object("tasksB", "HostDumpTasks");
    WriteLogic("game/GL/1", s);
    Build();
    table->Initialize();
    // The engine keeps its game modes by ascending priority: low, mid, high.
    gltest::Find<HostDumpOwner>(*table, "low")->Activated = true;
    gltest::Find<HostDumpOwner>(*table, "high")->Activated = true;
    doubles.dmd.onDump = [] { DumpLog().push_back("display"); };
    DumpLog().clear();
    table->Dump();
    const Lines expected{"high all", "low all", "mid all", "display", "tasksA", "tasksB"};
    EXPECT_EQ(DumpLog(), expected);
    // The engine's state dump ends with the same dump.
    DumpLog().clear();
    table->DumpState();
    EXPECT_EQ(DumpLog(), expected);
}

} // namespace
} // namespace moktest
