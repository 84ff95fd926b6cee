/*
 * Fills in the descriptors of the fixture classes. Each SetupTargetDesc begins with SetupFrom on
 * the parent's descriptor, then adds the class's own members or settings, and ends by passing the
 * descriptor to RegisterTarget. Value providers are function-local statics because the descriptor
 * is given their addresses, which have to outlive the call.
 */
#include "glcore/support/FixtureClasses.h"

#include "ZIvozo/Common/Core/GLEngine.h"

namespace gltest {

std::string Text(const GLStr& s) {
    return std::string(s.GetText(), size_t(s.GetLength()));
}

// Converts to UTF-8 through a GLStr so that tests can compare with plain string literals.
std::string Utf8(const GLUcs2& s) {
    GLStr utf8;
    utf8.Set(s.GetPureUcs2());
    return Text(utf8);
}

GL_IMPLEMENT_TARGET(FixtureScalars)

void FixtureScalars::SetupTargetDesc(GLTargetDesc& desc, bool* registered) {
    desc.SetupFrom(*GLTarget::GetDescStatic(), registered, "FixtureScalars", &FixtureScalars::Create, false);
    desc.AddSlot<&FixtureScalars::Onreset>("reset");
    // The handler takes a 64-bit value and narrows it to the int member, so tests should send
    // values within int range.
    desc.AddSlot<&FixtureScalars::OnsetCount>("setCount");
    desc.AddSignal("Else", "GLVoid", SignalElseIndex());
    desc.AddSignal("changed", "Qo::s64", SignalchangedIndex());
    // These defaults differ from the members' own initial values: flag true against false, count 7
    // against 0, ratio 0.5 against 0. That lets a test tell whether the provider defaults were
    // applied to a new object.
    static GLBoolPVP flagProvider(true);
    static GLIntPVP countProvider(defaultCount);
    static GLInt64PVP totalProvider;
    static GLFloatPVP ratioProvider(0.5f);
    static GLUcs2PVP labelProvider;
    static GLStringPVP nameProvider;
    static GLIntPVP noteProvider;
    desc.AddProperty<&FixtureScalars::Setflag, &FixtureScalars::Getflag>("flag", &flagProvider, 2);
    desc.AddProperty<&FixtureScalars::Setcount, &FixtureScalars::Getcount>("count", &countProvider, 2);
    desc.AddProperty<&FixtureScalars::Settotal, &FixtureScalars::Gettotal>("total", &totalProvider, 2);
    desc.AddProperty<&FixtureScalars::Setratio, &FixtureScalars::Getratio>("ratio", &ratioProvider, 2);
    desc.AddProperty<&FixtureScalars::Setlabel, &FixtureScalars::Getlabel>("label", &labelProvider, 3);
    desc.AddProperty<&FixtureScalars::Setname, &FixtureScalars::Getname>("name", &nameProvider, 2);
    desc.AddProperty<&FixtureScalars::Setnote, &FixtureScalars::Getnote>("note", &noteProvider, 0);
    GLTarget::RegisterTarget(&desc);
}

GL_IMPLEMENT_TARGET(FixtureDerived)

void FixtureDerived::SetupTargetDesc(GLTargetDesc& desc, bool* registered) {
    // The parent named here has to be the C++ base class. Only poke, done and extra are added
    // below; the rest comes from the FixtureScalars descriptor.
    desc.SetupFrom(*FixtureScalars::GetDescStatic(), registered, "FixtureDerived", &FixtureDerived::Create,
                   false);
    desc.AddSlot<&FixtureDerived::Onpoke>("poke");
    desc.AddSignal("done", "bool", SignaldoneIndex());
    static GLIntPVP extraProvider;
    desc.AddProperty<&FixtureDerived::Setextra, &FixtureDerived::Getextra>("extra", &extraProvider, 2);
    GLTarget::RegisterTarget(&desc);
}

GL_IMPLEMENT_TARGET(FixtureArrays)

void FixtureArrays::SetupTargetDesc(GLTargetDesc& desc, bool* registered) {
    desc.SetupFrom(*GLTarget::GetDescStatic(), registered, "FixtureArrays", &FixtureArrays::Create, false);
    // The largest size equals maxElements, which is also the length of the member arrays. The
    // accessors index those arrays unchecked, so no element count below may exceed it.
    desc.SetMultiSizes(2, 4, maxElements);
    desc.AddSlotArray<&FixtureArrays::SlotHandlerSelect_s>("Select_", maxElements, 0);
    desc.AddSignalArray("Out_", maxElements, 0, "void", SignalOut_sIndex());
    static GLIntPVP valueProvider;
    static GLBoolPVP pauseProvider;
    desc.AddPropertyArray<&FixtureArrays::SetValue_, &FixtureArrays::GetValue_>("Value_", maxElements, 0,
                                                                                &valueProvider, 2);
    // Numbered from 1, so the names run Pause1 to Pause8, while SetPause and GetPause index an
    // array of 8 and need element numbers 0 to 7.
    desc.AddPropertyArray<&FixtureArrays::SetPause, &FixtureArrays::GetPause>("Pause", maxElements, 1,
                                                                              &pauseProvider, 2);
    GLTarget::RegisterTarget(&desc);
}

GL_IMPLEMENT_TARGET(FixtureSpinner)

void FixtureSpinner::SetupTargetDesc(GLTargetDesc& desc, bool* registered) {
    desc.SetupFrom(*GLTarget::GetDescStatic(), registered, "FixtureSpinner", &FixtureSpinner::Create, false);
    desc.SetMultiSizes(2);
    // One provider serves all the float properties here, so they share the same default.
    static GLFloatPVP provider;
    desc.AddProperty<&FixtureSpinner::SetMass, &FixtureSpinner::GetMass>("Mass", &provider, 2);
    desc.AddPropertyArray<&FixtureSpinner::SetSpringAngle_, &FixtureSpinner::GetSpringAngle_>(
        "SpringAngle_", 2, 0, &provider, 2);
    desc.AddPropertyArray<&FixtureSpinner::SetSpringStrength_, &FixtureSpinner::GetSpringStrength_>(
        "SpringStrength_", 2, 0, &provider, 2);
    desc.AddPropertyArray<&FixtureSpinner::SetLimitAngle_, &FixtureSpinner::GetLimitAngle_>("LimitAngle_", 2,
                                                                                            0, &provider, 2);
    desc.AddPropertyArray<&FixtureSpinner::SetLimitBounce_, &FixtureSpinner::GetLimitBounce_>(
        "LimitBounce_", 2, 0, &provider, 2);
    // The first argument is the anchor and the second the array that joins it. Both are base names
    // spelled exactly as in AddPropertyArray, trailing underscore included.
    desc.GroupProperties("SpringAngle_", "SpringStrength_");
    desc.GroupProperties("SpringAngle_", "LimitAngle_");
    desc.GroupProperties("SpringAngle_", "LimitBounce_");
    GLTarget::RegisterTarget(&desc);
}

GL_IMPLEMENT_TARGET(FixtureSpinnerChild)

void FixtureSpinnerChild::SetupTargetDesc(GLTargetDesc& desc, bool* registered) {
    // Makes no GroupProperties calls of its own. Repeating the parent's calls here would remove
    // the case this class exists to show.
    desc.SetupFrom(*FixtureSpinner::GetDescStatic(), registered, "FixtureSpinnerChild",
                   &FixtureSpinnerChild::Create, false);
    static GLFloatPVP provider;
    desc.AddProperty<&FixtureSpinnerChild::SetExtra, &FixtureSpinnerChild::GetExtra>("Extra", &provider, 2);
    GLTarget::RegisterTarget(&desc);
}

GL_IMPLEMENT_TARGET(FixtureOrphanGroup)

void FixtureOrphanGroup::SetupTargetDesc(GLTargetDesc& desc, bool* registered) {
    desc.SetupFrom(*GLTarget::GetDescStatic(), registered, "FixtureOrphanGroup", &FixtureOrphanGroup::Create,
                   false);
    static GLIntPVP provider;
    desc.AddProperty<&FixtureOrphanGroup::Seta, &FixtureOrphanGroup::Geta>("a", &provider, 2);
    desc.AddProperty<&FixtureOrphanGroup::Setb, &FixtureOrphanGroup::Getb>("b", &provider, 2);
    desc.AddPropertyArray<&FixtureOrphanGroup::SetMember_, &FixtureOrphanGroup::GetMember_>("Member_", 2, 0,
                                                                                            &provider, 2);
    // No property above is called Missing_, while Member_ does exist. Adding an array named
    // Missing_ would turn this into an ordinary group.
    desc.GroupProperties("Missing_", "Member_");
    GLTarget::RegisterTarget(&desc);
}

GL_IMPLEMENT_TARGET(FixtureVersioned)

void FixtureVersioned::SetupTargetDesc(GLTargetDesc& desc, bool* registered) {
    desc.SetupFrom(*GLTarget::GetDescStatic(), registered, "FixtureVersioned", &FixtureVersioned::Create,
                   false);
    // Set after SetupFrom, which fills the descriptor from the parent, and before the descriptor
    // is registered.
    desc.versionFrom = classFrom;
    desc.versionTo = classTo;
    static GLIntPVP provider;
    desc.AddProperty<&FixtureVersioned::Setplain, &FixtureVersioned::Getplain>("plain", &provider, 2);
    desc.AddProperty<&FixtureVersioned::Setvetoed, &FixtureVersioned::Getvetoed>("vetoed", &provider, 2);
    desc.AddProperty<&FixtureVersioned::Setunsaved, &FixtureVersioned::Getunsaved>("unsaved", &provider, 1);
    // The start lies inside the class's own range: version 0x80000004 covers the class without
    // "late", and 0x80000005 to 0x80000010 cover both. These limits have the top bit set, so they
    // must be compared as unsigned; as signed 32-bit values classTo would fall below classFrom.
    desc.AddProperty<&FixtureVersioned::Setlate, &FixtureVersioned::Getlate>("late", &provider, 2, lateFrom);
    desc.AddPropertyArray<&FixtureVersioned::SetSlot_, &FixtureVersioned::GetSlot_>("Slot_", 2, 0, &provider,
                                                                                    2);
    GLTarget::RegisterTarget(&desc);
}

// The two special names are decided before the base class is asked, so its answer cannot change
// them. Other properties, the elements of Slot_ among them, get the GLTarget rule.
bool FixtureVersioned::IsPropertySerializable(const GLPropertyDesc& property) {
    if (property.name == "vetoed")
        return false;
    if (property.name == "unsaved")
        return true;
    return GLTarget::IsPropertySerializable(property);
}

GL_IMPLEMENT_TARGET(FixtureInterfaced)

void FixtureInterfaced::SetupTargetDesc(GLTargetDesc& desc, bool* registered) {
    desc.SetupFrom(*GLTarget::GetDescStatic(), registered, "FixtureInterfaced", &FixtureInterfaced::Create,
                   false);
    // The interface is the second base class, so its part of the object generally lies at another
    // address than the GLTarget part. The cast function supplies the adjusted pointer.
    desc.AddInterface<FixtureInterfaceA>("FixtureInterfaceA",
                                         &FixtureInterfaced::FixtureInterfaceAInterfaceCastFunction);
    GLTarget::RegisterTarget(&desc);
}

// The destruction counter below is shared by all instances and is not reset here, so a test has to
// zero it or compare with its starting value.
GL_IMPLEMENT_TARGET(FixtureBare)

int FixtureBare::destroyed = 0;

void FixtureBare::SetupTargetDesc(GLTargetDesc& desc, bool* registered) {
    desc.SetupFrom(*GLTarget::GetDescStatic(), registered, "FixtureBare", &FixtureBare::Create, false);
    GLTarget::RegisterTarget(&desc);
}

} // namespace gltest
