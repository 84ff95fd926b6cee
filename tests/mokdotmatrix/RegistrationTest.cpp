// The display's classes register in their fixed order, with the pools' clean-ups before
// them, and keep the registered names the logic files use.

#include "ZIvozo/Common/Core/GLRegistrationOrder.h"
#include "ZIvozo/Common/Core/GLobalMemoryHolder.h"
#include "ZIvozo/MOK/DotMatrix/DMRegistration.h"
#include "mokdotmatrix/DisplayFixture.h"

#include <algorithm>
#include <cstring>

namespace dmtest {
namespace {

// The display unit's start-up, step by step: a class's descriptor, or the clean-up of a pool
// (named by its pool), each pool's clean-up just before its class.
const std::vector<std::pair<bool, std::string>>& Steps() {
    // The flag tells the two kinds of step apart, since VideoTimer, SimpleTimer, EndlessTimer, Msg
    // and ScrolledMsg occur once as a clean-up and once as a class. The text pool has no class of
    // its own name; its clean-up stands before GLFont. A new class or pool needs its row in the
    // right place here, and the counts and indices checked below move with it.
    static const std::vector<std::pair<bool, std::string>> steps = {
        {true, "Cast_DMI_AND_Data_Ref_VOID"},
        {true, "DMInterfaceBase"},
        {true, "DotmatrixMessageClip"},
        {false, "GLDotMatrixTextPool"},
        {true, "GLFont"},
        {true, "MessageBase"},
        {true, "DotmatrixAnimation"},
        {true, "ScrolledMessage"},
        {true, "Message"},
        {true, "Event"},
        {true, "TimerBase"},
        {false, "VideoTimer"},
        {true, "VideoTimer"},
        {false, "SimpleTimer"},
        {true, "SimpleTimer"},
        {false, "EndlessTimer"},
        {true, "EndlessTimer"},
        {true, "MsgBase"},
        {false, "Msg"},
        {true, "Msg"},
        {false, "ScrolledMsg"},
        {true, "ScrolledMsg"},
        {true, "DMInterface"},
        {true, "ReplicatorDMI_AND_Data_Ref"},
        {true, "CaseDMI_AND_Data_Ref"},
        {true, "StateDiverterDMI_AND_Data_Ref"},
        {true, "GameModeSwitchDMI_AND_Data_Ref"},
        {true, "CircularRandomSwitchDMI_AND_DataRef"},
        {true, "ReportBoxDMI_AND_Data_Ref"},
        {true, "ReporterDMI_AND_Data_Ref"},
        {true, "StateSwitchDMI_AND_Data_Ref"},
        {true, "StateCaseDMI_AND_Data_Ref"},
        {true, "DotMatrixClearer"},
        {true, "DotMatrix"},
        {true, "ScoreingForwarder"},
        {true, "EventEmiter"},
        {true, "EventEmiterInterface"},
        {true, "EventEmiterNG"},
        {true, "DMING_Interface"},
        {true, "DMING"},
        {true, "ReplicatorDMING_Interface"},
        {true, "CaseDMING"},
        {true, "StateCaseDMING"},
        {true, "StateDiverterDMING"},
        {true, "GameModeSwitchDMING"},
        {true, "InitialsConsole"},
        {true, "DMING_Text"},
        {true, "DMING_Animation"},
        {true, "DotmatrixAnimationManualController"},
    };
    return steps;
}

TEST(DisplayRegistration, TheFortyNineStepsAreCompleteAndInTheirFixedOrder) {
    const auto& steps = Steps();
    ASSERT_EQ(steps.size(), 49u);
    // The index is zero-based and clean-ups count as steps, so this also fails when a row is added
    // or dropped before the console.
    EXPECT_EQ(steps[45].second, "InitialsConsole") << "the console is step 46";

    // The classes: the shared order holds them in these places, and the type initializer
    // runs exactly these display registrars in this order.
    std::vector<std::string> classes;
    // Dropping the six clean-up rows leaves 49 - 6 = 43 names, still in start-up order; the
    // comparisons below rest on that order.
    for (const auto& step : steps)
        if (step.first)
            classes.push_back(step.second);
    ASSERT_EQ(classes.size(), 43u);
    int previous = -1;
    for (const std::string& name : classes) {
        const int rank = GLRegistrationOrder::Rank(name.c_str());
        // The first rank is compared with itself, so the display's block may begin anywhere in the
        // shared order. Each later class must come exactly one place after the one before it: if
        // the first had rank 100, the next two would need 101 and 102. A foreign class in between
        // would break the run.
        EXPECT_EQ(rank, previous < 0 ? rank : previous + 1) << name;
        previous = rank;
    }
    int count = 0;
    const GLRegistrationOrder::List* lists = GLRegistrationOrder::GetLists(count);
    std::vector<std::string> listed;
    // If no list is called "DotMatrix", the vector stays empty and the comparison fails rather
    // than passing unnoticed.
    for (int l = 0; l < count; ++l)
        if (std::strcmp(lists[l].name, "DotMatrix") == 0)
            listed.assign(lists[l].classes, lists[l].classes + lists[l].count);
    EXPECT_EQ(listed, classes);

    GLTypeInitializer& initializer = GLTypeInitializer::Get();
    initializer.InitializeTypes();
    std::vector<std::string> registered;
    // The initializer may hold classes of other units too, so its names are filtered down to the
    // 43 while keeping its order. Foreign classes in between do no harm, but a display class that
    // is missing, doubled or out of place makes the vectors differ.
    for (int i = 0; i < initializer.GetCount(); ++i) {
        const char* name = initializer.GetClassName(i);
        if (name && std::find(classes.begin(), classes.end(), name) != classes.end())
            registered.push_back(name);
    }
    EXPECT_EQ(registered, classes);
    // The start-up order calls the class GLFont, but the registry knows it as "Font", the name
    // that logic files write. Registering it under the class name would leave their fonts
    // unresolved.
    EXPECT_NE(GLTarget::GetRegistry().Find(GLStr::Ref("Font")), nullptr);
    EXPECT_EQ(GLTarget::GetRegistry().Find(GLStr::Ref("GLFont")), nullptr);
    EXPECT_NE(GLTarget::GetRegistry().Find(GLStr::Ref("InitialsConsole")), nullptr);
}

TEST(DisplayRegistration, ThePoolCleanupsAreRegisteredInOrder) {
    int count = 0;
    const DMRegistration::CleanupFunction* cleanups = DMRegistration::GetCleanups(count);
    ASSERT_NE(cleanups, nullptr);
    // A hard stop, because the fixed indices below and the later loop read the array up to this
    // count.
    ASSERT_EQ(count, 6);
    EXPECT_EQ(cleanups[0], &GLDotMatrixTextPool::CleanupGlobalMemory);
    EXPECT_EQ(cleanups[1], &VideoTimer::CleanupGlobalMemory);
    EXPECT_EQ(cleanups[5], &ScrolledMsg::CleanupGlobalMemory);
    GLGlobalMemoryHolderManager* manager = GLGlobalMemoryHolderManager::Get();
    // Finds where the display's block begins in the manager's list, which may hold other units'
    // clean-ups before and after it; -1 means the first one was not registered.
    int first = -1;
    for (int i = 0; i < manager->GetCount(); ++i)
        if (manager->GetFunction(i) == cleanups[0])
            first = i;
    ASSERT_GE(first, 0);
    // Keeps the loop below inside the manager's list. The six functions must then stand next to
    // each other, in the same order as in the array.
    ASSERT_LE(first + count, manager->GetCount());
    for (int i = 0; i < count; ++i)
        EXPECT_EQ(manager->GetFunction(first + i), cleanups[i]) << i;
}

} // namespace
} // namespace dmtest
