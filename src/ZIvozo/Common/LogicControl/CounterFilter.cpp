/*
 * Counts inputs and decides which of them pass. A typed filter's Oninput calls Count, which
 * advances the counter, emits "count" and returns Evaluate's verdict; the filter then fires "true"
 * or "false". Evaluate only reads the counter, limit and expression, so GetState can ask the same
 * question between inputs without counting. Initialize keeps the configured limit, which Reset
 * brings back.
 */
#include "ZIvozo/Common/LogicControl/CounterFilter.h"

#include "ZIvozo/Common/Logic/GLArithmetic.h"

GL_IMPLEMENT_TARGET(CounterFilterBase)

void CounterFilterBase::SetupTargetDesc(GLTargetDesc& desc, bool* registered) {
    desc.SetupFrom(*StateHolder::GetDescStatic(), registered, "CounterFilterBase", &CounterFilterBase::Create,
                   false);
    static GLIntPVP p_counter(0);
    static GLExpressionPVP p_expression;
    static GLInt64PVP p_limit(1);
    const int saved = GLConstants::propertyFlagSerializable;
    desc.AddProperty<&CounterFilterBase::Setcounter, &CounterFilterBase::Getcounter>("counter", &p_counter,
                                                                                     saved);
    // The expression is configuration only: never saved.
    desc.AddProperty<&CounterFilterBase::Setexpression, &CounterFilterBase::Getexpression>("expression",
                                                                                           &p_expression, 0);
    desc.AddProperty<&CounterFilterBase::Setlimit, &CounterFilterBase::Getlimit>("limit", &p_limit, saved);
    desc.AddSlot<&CounterFilterBase::SlotHandlerreset>("reset");
    desc.AddSlot<&CounterFilterBase::SlotHandlerresetCounter>("resetCounter");
    desc.AddSlot<&CounterFilterBase::OnsetLimit>("setLimit");
    desc.AddSignal("count", "Qo::s64", SignalcountIndex());
    GLTarget::RegisterTarget(&desc);
}

bool CounterFilterBase::Evaluate() const {
    const long long occurrence = m_counter;
    switch (m_expression) {
    case FirstOccurrence:
        // With a limit of 3 this passes at count 3, but not at 2 or 4.
        return m_limit == occurrence;
    // A count of 0 would be a multiple of any limit, so it is excluded and a fresh filter does not
    // pass. A limit of 0 is refused before the division. Limit 3 passes at 3, 6, 9.
    case EveryOccurrence:
        // A 64-bit remainder: every limit, the smallest and -1 included, is safe.
        return occurrence >= 1 && m_limit != 0 && GLArith::Rem(occurrence, m_limit) == 0;
    // The limit is the left operand here and below. With limit 3, counts 1 to 3 pass in this case,
    // 1 and 2 under LimitAbove, 4 onwards under LimitBelow and 3 onwards under LimitAtOrBelow.
    case LimitAtOrAbove:
        return m_limit >= occurrence;
    case LimitAbove:
        return m_limit > occurrence;
    case LimitBelow:
        return m_limit < occurrence;
    case LimitAtOrBelow:
        return m_limit <= occurrence;
    default:
        return false;
    }
}

void CounterFilterBase::Reset() {
    m_counter = 0;
    m_limit = m_initialLimit;
}

bool CounterFilterBase::Count() {
    // After 2147483647 the counter goes on at -2147483648; a plain ++ would be undefined there.
    m_counter = GLArith::LowS32(GLArith::WrapAdd(m_counter, 1));
    // A copy in the signal's 64-bit type, so a handler that resets the counter does not alter the
    // number being emitted.
    const long long count = m_counter;
    EmitValue(SignalcountIndex(), count);
    return Evaluate();
}

GL_IMPLEMENT_TARGET(CounterFilterVOID)

void CounterFilterVOID::SetupTargetDesc(GLTargetDesc& desc, bool* registered) {
    // The void filter registers its own handler without parameters, which feeds Oninput an empty
    // GLVoid; the other filters register Oninput directly.
    SetupCounterFilter<CounterFilterVOID, &CounterFilterVOID::SlotHandlerinput>(desc, registered,
                                                                                "CounterFilterVOID");
}

GL_IMPLEMENT_TARGET(CounterFilterBOOL)

void CounterFilterBOOL::SetupTargetDesc(GLTargetDesc& desc, bool* registered) {
    SetupCounterFilter<CounterFilterBOOL, &CounterFilterBOOL::Oninput>(desc, registered, "CounterFilterBOOL");
}

GL_IMPLEMENT_TARGET(CounterFilterINT)

void CounterFilterINT::SetupTargetDesc(GLTargetDesc& desc, bool* registered) {
    SetupCounterFilter<CounterFilterINT, &CounterFilterINT::Oninput>(desc, registered, "CounterFilterINT");
}

GL_IMPLEMENT_TARGET(CounterFilterFLOAT)

void CounterFilterFLOAT::SetupTargetDesc(GLTargetDesc& desc, bool* registered) {
    SetupCounterFilter<CounterFilterFLOAT, &CounterFilterFLOAT::Oninput>(desc, registered,
                                                                         "CounterFilterFLOAT");
}

GL_IMPLEMENT_TARGET(CounterFilterSTRING)

void CounterFilterSTRING::SetupTargetDesc(GLTargetDesc& desc, bool* registered) {
    SetupCounterFilter<CounterFilterSTRING, &CounterFilterSTRING::Oninput>(desc, registered,
                                                                           "CounterFilterSTRING");
}
