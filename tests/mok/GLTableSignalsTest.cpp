// The ball manager's "RESET" and "shutdownSequenceInitiated" signals, fired by the host by
// name on the ball manager's logic object.

#include "mok/HostFixture.h"

#include "ZIvozo/Common/Core/GLBase.h"

namespace moktest {

// A logic object with the ball manager's two host signals (a name the product never uses).
class HostBallSignals : public GLTarget {
    GL_DECLARE_TARGET(HostBallSignals)
public:
    GL_SIGNAL_INDEX(RESET)
    GL_SIGNAL_INDEX(shutdownSequenceInitiated)
};

GL_IMPLEMENT_TARGET(HostBallSignals)

void HostBallSignals::SetupTargetDesc(GLTargetDesc& desc, bool* registered) {
    desc.SetupFrom(*GLTarget::GetDescStatic(), registered, "HostBallSignals", &HostBallSignals::Create,
                   false);
    desc.AddSignal("RESET", "void", SignalRESETIndex());
    desc.AddSignal("shutdownSequenceInitiated", "void", SignalshutdownSequenceInitiatedIndex());
    GLTarget::RegisterTarget(&desc);
}

static const GLTypeRegistrar hostTestTypes[] = {GL_TYPE_REGISTRAR(HostBallSignals)};
GL_REGISTER_TYPES(hostTestTypes);

namespace {

class SignalsTest : public HostTest {};

TEST_F(SignalsTest, ResetAndShutdownFireTheBallManagersSignals) {
    gltest::Snippet s({"HostBallSignals", "HarnessProbe"}, "T1");
    s.Object("balls", "HostBallSignals")
        .Object("onReset", "HarnessProbe")
        .Object("onShutdown", "HarnessProbe");
    s.Connect("balls", "RESET", "onReset", "void")
        .Connect("balls", "shutdownSequenceInitiated", "onShutdown", "void");
    WriteLogic("game/GL/1", s);
    Build();
    doubles.ballManager.target = gltest::FindKey(*table, "balls");
    ASSERT_NE(doubles.ballManager.target, nullptr);
    gltest::HarnessProbe::Log().clear();
    table->Initialize(); // ends with a reset
    EXPECT_EQ(gltest::HarnessProbe::LogLines(), (std::vector<std::string>{"onReset.void=0"}));
    gltest::HarnessProbe::Log().clear();
    table->Shutdown();
    EXPECT_EQ(gltest::HarnessProbe::LogLines(), (std::vector<std::string>{"onShutdown.void=0"}));
}

} // namespace
} // namespace moktest
