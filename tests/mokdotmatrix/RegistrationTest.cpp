// The display's classes register in their fixed order, with the pools' clean-ups before
// them, and keep the registered names the logic files use.

#include "ZIvozo/Common/Core/GLRegistrationOrder.h"
#include "ZIvozo/Common/Core/GLobalMemoryHolder.h"
#include "ZIvozo/MOK/DotMatrix/DMRegistration.h"
#include "mokdotmatrix/DisplayFixture.h"

#include <cstring>

namespace dmtest {
namespace {

TEST(DisplayRegistration, TheClassesFollowTheirFixedOrder) {
    const std::vector<std::string> expected = {"Cast_DMI_AND_Data_Ref_VOID",
                                               "DMInterfaceBase",
                                               "DotmatrixMessageClip",
                                               "GLFont",
                                               "MessageBase",
                                               "DotmatrixAnimation",
                                               "ScrolledMessage",
                                               "Message",
                                               "Event",
                                               "TimerBase",
                                               "VideoTimer",
                                               "SimpleTimer",
                                               "EndlessTimer",
                                               "MsgBase",
                                               "Msg",
                                               "ScrolledMsg",
                                               "DMInterface",
                                               "ReplicatorDMI_AND_Data_Ref",
                                               "CaseDMI_AND_Data_Ref",
                                               "StateDiverterDMI_AND_Data_Ref",
                                               "GameModeSwitchDMI_AND_Data_Ref",
                                               "CircularRandomSwitchDMI_AND_DataRef",
                                               "ReportBoxDMI_AND_Data_Ref",
                                               "ReporterDMI_AND_Data_Ref",
                                               "StateSwitchDMI_AND_Data_Ref",
                                               "StateCaseDMI_AND_Data_Ref",
                                               "DotMatrixClearer",
                                               "DotMatrix",
                                               "ScoreingForwarder",
                                               "EventEmiter",
                                               "EventEmiterInterface",
                                               "EventEmiterNG",
                                               "DMING_Interface",
                                               "DMING",
                                               "ReplicatorDMING_Interface",
                                               "CaseDMING",
                                               "StateCaseDMING",
                                               "StateDiverterDMING",
                                               "GameModeSwitchDMING",
                                               "DMING_Text",
                                               "DMING_Animation",
                                               "DotmatrixAnimationManualController"};
    int previous = -1;
    for (const std::string& name : expected) {
        const int rank = GLRegistrationOrder::Rank(name.c_str());
        EXPECT_GT(rank, previous) << name;
        previous = rank;
    }
    GLTypeInitializer::Get().InitializeTypes();
    EXPECT_NE(GLTarget::GetRegistry().Find(GLStr::Ref("Font")), nullptr);
    EXPECT_EQ(GLTarget::GetRegistry().Find(GLStr::Ref("GLFont")), nullptr);
}

TEST(DisplayRegistration, ThePoolCleanupsAreRegisteredInOrder) {
    int count = 0;
    const DMRegistration::CleanupFunction* cleanups = DMRegistration::GetCleanups(count);
    ASSERT_NE(cleanups, nullptr);
    ASSERT_EQ(count, 6);
    EXPECT_EQ(cleanups[0], &GLDotMatrixTextPool::CleanupGlobalMemory);
    EXPECT_EQ(cleanups[1], &VideoTimer::CleanupGlobalMemory);
    EXPECT_EQ(cleanups[5], &ScrolledMsg::CleanupGlobalMemory);
    GLGlobalMemoryHolderManager* manager = GLGlobalMemoryHolderManager::Get();
    int first = -1;
    for (int i = 0; i < manager->GetCount(); ++i)
        if (manager->GetFunction(i) == cleanups[0])
            first = i;
    ASSERT_GE(first, 0);
    ASSERT_LE(first + count, manager->GetCount());
    for (int i = 0; i < count; ++i)
        EXPECT_EQ(manager->GetFunction(first + i), cleanups[i]) << i;
}

} // namespace
} // namespace dmtest
