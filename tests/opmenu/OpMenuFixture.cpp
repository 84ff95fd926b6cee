#include "opmenu/OpMenuFixture.h"
#include "demo/DemoGui.h"
#include "mok/GLTableSteps.h"

#include "App/ShellSeams.h"
#include "App/TableInfo.h"
#include "PlatformLib/Process.h"
#include "support/DotBuffer.h"

namespace omtest {

GL_IMPLEMENT_TARGET(CountingSample)

void CountingSample::SetupTargetDesc(GLTargetDesc& desc, bool* registered) {
    desc.SetupFrom(*SampleBase::GetDescStatic(), registered, "CountingSample", &CountingSample::Create,
                   false);
    GLTarget::RegisterTarget(&desc);
}

SfxInstance CountingSample::Play() {
    Log().push_back(std::string(id.GetText(), size_t(id.GetLength())));
    return SfxInstance();
}

std::vector<std::string>& CountingSample::Log() {
    // Created on first use, so it is ready whenever a sample first plays, whatever the order of
    // static initialisation.
    static std::vector<std::string> log;
    return log;
}

namespace {

const GLTypeRegistrar opMenuTestClasses[] = {GL_TYPE_REGISTRAR(CountingSample)};
GL_REGISTER_TYPES(opMenuTestClasses);

// The GUI package's graphics folder, where the table finds its GUI model.
using qotest::DemoGui;
// Static because Seams::current.gui holds its address while tests run.
DemoGui demoGui;

} // namespace

void OpMenuTest::SetUp() {
    qotest::ModelFixture::SetUp();
    Seams::current.gui = &demoGui;
    for (const qotest::DemoTable::MenuText& t : qotest::DemoTable::menuTexts()) {
        host.english[t.key] = gltest::U16FromUtf8(t.english);
        host.localized[t.key] = gltest::U16FromUtf8(t.german);
    }
    installed = std::make_unique<gltest::ScopedGLInterface>(host);
    // The node outlives the test: its state is kept for TearDown and then blanked, so old buttons
    // or stick positions do not count as input.
    savedNode = *controller.firstNode;
    Controller::Node& n = *controller.firstNode;
    n.clearOutput();
    n.pressed = n.held = n.released = 0;
    n.x0 = n.y0 = n.x1 = n.y1 = 0.0f;
    n.previousX0 = n.previousY0 = n.previousX1 = n.previousY1 = 0.0f;
    CountingSample::Log().clear();
    gltest::HarnessProbe::Log().clear();
}

void OpMenuTest::TearDown() {
    // The demo host goes first, while the server, the interface and the seams it was started with
    // still stand.
    demo.reset();
    served.reset();
    *controller.firstNode = savedNode;
    installed.reset();
    Seams::reset();
    PlatformLib::gProcessManager.Reset();
    qotest::ModelFixture::TearDown();
}

void OpMenuTest::Start(const std::function<void(qotest::DemoLogic&)>& extend) {
    qotest::DemoTable written;
    written.logic = qotest::DemoTable::logicOf(fragments);
    if (extend) {
        // An extension needs the logic as an object, so the fragments are composed again, changed,
        // and written over the plain script before the host is built.
        qotest::DemoLogic logic = qotest::composeDemoLogic(fragments);
        extend(logic);
        written.set(qotest::demo::demoPackage, std::string(qotest::demo::logicFolder) + "skeleton_00.py",
                    logic.script());
    }
    demo = std::make_unique<qotest::DemoTableHost>(written, qotest::DemoTableHost::Gpu::None);
    // Has to come before start(), which runs these steps; the table pointer is used only after it
    // succeeded.
    moktest::InstallGLTableSteps(*demo, table, nullptr, multiplayerMode);
    ASSERT_TRUE(demo->start()) << demo->error();
    table->SetLocalizedTexts(false);
    // Drops what starting the table logged, so that tests see only their own sounds and signals.
    CountingSample::Log().clear();
    gltest::HarnessProbe::Log().clear();
}

void OpMenuTest::Open() {
    Start();
    // A failed ASSERT in Start returns from Start alone; without this check the code would go on
    // with a table that may not exist.
    if (HasFatalFailure())
        return;
    table->StartOpMenu();
    // Discards the signals of the opening. Its sounds stay in the log.
    Signals();
}

void OpMenuTest::Frame(unsigned pressed, float x) {
    Controller::Node& n = *controller.firstNode;
    // The old x moves to previousX0 first, so the table sees the change: Frame(0, 1) followed by
    // Frame() gives 0 to 1, then 1 to 0.
    n.previousX0 = n.x0;
    n.x0 = x;
    n.pressed = pressed;
    table->PreProcess(dt);
    table->PostProcess(dt, true);
    // A press lasts one frame; left set, it would count again in the next.
    n.pressed = 0;
}

std::vector<std::string> OpMenuTest::Sounds() {
    std::vector<std::string> out = CountingSample::Log();
    CountingSample::Log().clear();
    return out;
}

std::vector<std::string> OpMenuTest::Signals() {
    std::vector<std::string> out;
    for (const gltest::ProbeEntry& e : gltest::HarnessProbe::Log())
        out.push_back(e.object);
    gltest::HarnessProbe::Log().clear();
    return out;
}

::testing::AssertionResult OpMenuTest::Page(const std::string& name) {
    return qotest::DotBuffer::expectFrame(Device().presentBuffer, QO_OPMENU_GOLDENS, name);
}

int OpMenuTest::FirstLitColumn() {
    // Columns are the outer loop, so the first hit is the leftmost, whatever its row. Dots of
    // other values than 2 are passed over.
    for (int x = 0; x < 128; ++x)
        for (int y = 0; y < 32; ++y)
            if (Device().presentBuffer[y * 128 + x] == 2)
                return x;
    return -1;
}

} // namespace omtest
