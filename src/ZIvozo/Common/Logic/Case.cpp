/*
 * Registers a selector and its void, integer, float and string variants: a stored number picks the
 * output, and inputs are passed on through it. SetupTypedCase builds each variant's descriptor on
 * top of CaseBase's, which supplies the stored number, the "case" slot and the save rule.
 * Selection slots only write m_Case, and it is read when an input arrives, so a selection has to
 * be made before the input it should affect.
 */
#include "ZIvozo/Common/Logic/Case.h"

namespace {

const char* const hotseatFlag = "HotseatSaveMode";

// The members every typed case appends: input, selection slots, outputs.
void SetupTypedCase(GLTargetDesc& desc, bool* registered, const char* name, GLCreateFunction create,
                    const char* type, const GLSetter& input, int outputs, bool sized, int& signalsIndex) {
    desc.SetupFrom(*CaseBase::GetDescStatic(), registered, name, create, false);
    // The valued cases declare their sizes; the void case declares none and is bounded by
    // its outputs instead.
    if (sized)
        desc.SetMultiSizes(2, 4, 8, 16, 24, 32);
    else
        desc.SetMaxSize(outputs);
    // Input and outputs share one type name because RouteInput passes on an untyped pointer; with
    // a mismatch the receiver would read the value as the wrong type.
    desc.AddSlot("input", type, input);
    CaseBase::AddSelectionSlots(desc, outputs);
    // The stored number is used as the signal number without an offset: 3 fires "Signal4". A
    // signal registered ahead of these would shift the outputs.
    desc.AddSignalArray("Signal", outputs, 1, type, signalsIndex);
    GLTarget::RegisterTarget(&desc);
}

} // namespace

// ---- CaseBase ------------------------------------------------------------------------------

GL_IMPLEMENT_TARGET(CaseBase)

void CaseBase::SetupTargetDesc(GLTargetDesc& desc, bool* registered) {
    desc.SetupFrom(*GLTarget::GetDescStatic(), registered, "Case", &CaseBase::Create, false);
    desc.SetMaxSize(maxCaseSize);
    static GLIntPVP p_Case(0);
    static GLBoolPVP p_SkipHotseat(false);
    desc.AddProperty<&CaseBase::SetCase, &CaseBase::GetCase>("Case", &p_Case,
                                                             GLConstants::propertyFlagSerializable);
    desc.AddProperty<&CaseBase::SetSkipHotseat, &CaseBase::GetSkipHotseat>(
        "SkipHotseat", &p_SkipHotseat, GLConstants::propertyFlagSerializable);
    desc.AddSlot<&CaseBase::Oncase>("case");
    GLTarget::RegisterTarget(&desc);
}

void CaseBase::AddSelectionSlots(GLTargetDesc& desc, int count) {
    desc.AddSlotArray("case", count, 1, "void", GLSetter::Make<&CaseBase::SlotHandlercases>());
}

// Compared in 64 bits before narrowing, as 4294967296 would otherwise turn into 0. With size 8, 7
// is taken, while 8 and -1 leave the old selection.
void CaseBase::Oncase(const long long& v) {
    if (v >= 0 && v < (long long)size)
        m_Case = int(v);
}

// The slot "case1" arrives with index 0, whereas the value 1 sent to "case" stores 1.
void CaseBase::SlotHandlercases(unsigned index, const long long&) {
    m_Case = int(index);
}

void CaseBase::RouteVoid() {
    // Afresh for every input: a receiver may write through the pointer.
    long long zero = 0;
    GetConnection(unsigned(m_Case))->_Call(this, &zero);
}

bool CaseBase::IsPropertySerializable(const GLPropertyDesc& property) {
    if (!GLTarget::IsPropertySerializable(property))
        return false;
    // Holds for the selection and the switch alike; without an engine the base class's answer
    // stands.
    if (m_SkipHotseat && engine && engine->CheckUserFlag(GLStr::Ref(hotseatFlag)))
        return false;
    return true;
}

// ---- typed cases ---------------------------------------------------------------------------

GL_IMPLEMENT_TARGET(CaseVOID)

void CaseVOID::SetupTargetDesc(GLTargetDesc& desc, bool* registered) {
    SetupTypedCase(desc, registered, "CaseVOID", &CaseVOID::Create, "void",
                   GLSetter::Make<&CaseVOID::SlotHandlerinput>(), outputCount, false, SignalSignalsIndex());
}

void CaseVOID::SlotHandlerinput(const long long&) {
    RouteVoid();
}

GL_IMPLEMENT_TARGET(CaseINT)

void CaseINT::SetupTargetDesc(GLTargetDesc& desc, bool* registered) {
    SetupTypedCase(desc, registered, "CaseINT", &CaseINT::Create, "Qo::s64",
                   GLSetter::Make<&CaseINT::Oninput>(), outputCount, true, SignalSignalsIndex());
}

GL_IMPLEMENT_TARGET(CaseFLOAT)

void CaseFLOAT::SetupTargetDesc(GLTargetDesc& desc, bool* registered) {
    SetupTypedCase(desc, registered, "CaseFLOAT", &CaseFLOAT::Create, "float",
                   GLSetter::Make<&CaseFLOAT::Oninput>(), outputCount, true, SignalSignalsIndex());
}

GL_IMPLEMENT_TARGET(CaseSTRING)

void CaseSTRING::SetupTargetDesc(GLTargetDesc& desc, bool* registered) {
    SetupTypedCase(desc, registered, "CaseSTRING", &CaseSTRING::Create, "GLUcs2",
                   GLSetter::Make<&CaseSTRING::Oninput>(), outputCount, true, SignalSignalsIndex());
}
