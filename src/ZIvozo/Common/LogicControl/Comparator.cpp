/*
 * Registers the six comparator classes. Each setup function supplies only a name and a provider
 * for the initial limit; the SetupComparator template derives the slots, signals and argument
 * types from the class itself. A value-passing class and its _VOID twin start from the same limit.
 */
#include "ZIvozo/Common/LogicControl/Comparator.h"

namespace {

// The unset values: every number compares above them, and a text limit starts as "?".
constexpr float unsetFloat = -3.40282346638528859812e+38f;

} // namespace

GL_IMPLEMENT_TARGET(TestINT)

void TestINT::SetupTargetDesc(GLTargetDesc& desc, bool* registered) {
    static GLInt64PVP p_limit(GLConstants::invalidS64);
    SetupComparator<TestINT>(desc, registered, "TestINT", &p_limit);
}

GL_IMPLEMENT_TARGET(TestINT_VOID)

void TestINT_VOID::SetupTargetDesc(GLTargetDesc& desc, bool* registered) {
    static GLInt64PVP p_limit(GLConstants::invalidS64);
    SetupComparator<TestINT_VOID>(desc, registered, "TestINT_VOID", &p_limit);
}

GL_IMPLEMENT_TARGET(TestFLOAT)

void TestFLOAT::SetupTargetDesc(GLTargetDesc& desc, bool* registered) {
    static GLFloatPVP p_limit(unsetFloat);
    SetupComparator<TestFLOAT>(desc, registered, "TestFLOAT", &p_limit);
}

GL_IMPLEMENT_TARGET(TestFLOAT_VOID)

void TestFLOAT_VOID::SetupTargetDesc(GLTargetDesc& desc, bool* registered) {
    static GLFloatPVP p_limit(unsetFloat);
    SetupComparator<TestFLOAT_VOID>(desc, registered, "TestFLOAT_VOID", &p_limit);
}

GL_IMPLEMENT_TARGET(TestSTR)

void TestSTR::SetupTargetDesc(GLTargetDesc& desc, bool* registered) {
    // An ordinary text to the comparison: until the limit is changed, "A" (unit 65) is over "?"
    // (63) and "5" (53) is under it.
    static GLUcs2PVP p_limit("?");
    SetupComparator<TestSTR>(desc, registered, "TestSTR", &p_limit);
}

GL_IMPLEMENT_TARGET(TestSTR_VOID)

void TestSTR_VOID::SetupTargetDesc(GLTargetDesc& desc, bool* registered) {
    static GLUcs2PVP p_limit("?");
    SetupComparator<TestSTR_VOID>(desc, registered, "TestSTR_VOID", &p_limit);
}
