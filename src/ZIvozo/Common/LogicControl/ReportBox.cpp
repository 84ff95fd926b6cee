/*
 * Describes and registers five report boxes and five reporters, one pair for each kind of value. A
 * reporter's "report" slot passes the address of its value to GLReportDetail::Report, which calls
 * the connection of the box it names. That address travels untyped, so the type text of a box's
 * signal, the type text of the reporter's slot and the C++ type behind the handler have to agree
 * within a pair.
 */
#include "ZIvozo/Common/LogicControl/ReportBox.h"

namespace {

// The signal is registered under the same index that GLReportDetail::Report later uses to fetch
// the connection; a different index here would send reports elsewhere.
template <class Box>
void SetupReportBox(GLTargetDesc& desc, bool* registered, const char* name, const char* type) {
    desc.SetupFrom(*GLTarget::GetDescStatic(), registered, name, &Box::Create, false);
    desc.AddSignal("Report", type, Box::SignalReportIndex());
    GLTarget::RegisterTarget(&desc);
}

// "ReportBox" is set by the logic file and never saved.
template <class Reporter, auto S, auto G, class Provider>
void SetupReporter(GLTargetDesc& desc, bool* registered, const char* name, const char* type,
                   const GLSetter& report) {
    desc.SetupFrom(*GLTarget::GetDescStatic(), registered, name, &Reporter::Create, false);
    // Each reporter class instantiates the template separately and so gets a provider of its own.
    // Being static, it outlives this call, as the address handed to AddProperty requires.
    static Provider p_ReportBox;
    desc.AddProperty<S, G>("ReportBox", &p_ReportBox, 0);
    // The setter comes in as an argument because the handlers differ: ReporterVOID uses
    // SlotHandlerreport, the others Onreport.
    desc.AddSlot("report", type, report);
    GLTarget::RegisterTarget(&desc);
}

} // namespace

GL_IMPLEMENT_TARGET(ReportBoxVOID)
GL_IMPLEMENT_TARGET(ReportBoxBOOL)
GL_IMPLEMENT_TARGET(ReportBoxINT)
GL_IMPLEMENT_TARGET(ReportBoxFLOAT)
GL_IMPLEMENT_TARGET(ReportBoxSTRING)

void ReportBoxVOID::SetupTargetDesc(GLTargetDesc& desc, bool* registered) {
    SetupReportBox<ReportBoxVOID>(desc, registered, "ReportBoxVOID", "void");
}
void ReportBoxBOOL::SetupTargetDesc(GLTargetDesc& desc, bool* registered) {
    SetupReportBox<ReportBoxBOOL>(desc, registered, "ReportBoxBOOL", "bool");
}
// The matching ReporterINT sends the address of a long long, so this text has to stay a 64-bit
// type.
void ReportBoxINT::SetupTargetDesc(GLTargetDesc& desc, bool* registered) {
    SetupReportBox<ReportBoxINT>(desc, registered, "ReportBoxINT", "Qo::s64");
}
void ReportBoxFLOAT::SetupTargetDesc(GLTargetDesc& desc, bool* registered) {
    SetupReportBox<ReportBoxFLOAT>(desc, registered, "ReportBoxFLOAT", "float");
}
void ReportBoxSTRING::SetupTargetDesc(GLTargetDesc& desc, bool* registered) {
    SetupReportBox<ReportBoxSTRING>(desc, registered, "ReportBoxSTRING", "GLUcs2");
}

GL_IMPLEMENT_TARGET(ReporterVOID)
GL_IMPLEMENT_TARGET(ReporterBOOL)
GL_IMPLEMENT_TARGET(ReporterINT)
GL_IMPLEMENT_TARGET(ReporterFLOAT)
GL_IMPLEMENT_TARGET(ReporterSTRING)

void ReporterVOID::SetupTargetDesc(GLTargetDesc& desc, bool* registered) {
    SetupReporter<ReporterVOID, &ReporterVOID::SetReportBox, &ReporterVOID::GetReportBox,
                  GLObjectPVPReportBoxVOID>(desc, registered, "ReporterVOID", "void",
                                            GLSetter::Make<&ReporterVOID::SlotHandlerreport>());
}
void ReporterBOOL::SetupTargetDesc(GLTargetDesc& desc, bool* registered) {
    SetupReporter<ReporterBOOL, &ReporterBOOL::SetReportBox, &ReporterBOOL::GetReportBox,
                  GLObjectPVPReportBoxBOOL>(desc, registered, "ReporterBOOL", "bool",
                                            GLSetter::Make<&ReporterBOOL::Onreport>());
}
void ReporterINT::SetupTargetDesc(GLTargetDesc& desc, bool* registered) {
    SetupReporter<ReporterINT, &ReporterINT::SetReportBox, &ReporterINT::GetReportBox,
                  GLObjectPVPReportBoxINT>(desc, registered, "ReporterINT", "Qo::s64",
                                           GLSetter::Make<&ReporterINT::Onreport>());
}
void ReporterFLOAT::SetupTargetDesc(GLTargetDesc& desc, bool* registered) {
    SetupReporter<ReporterFLOAT, &ReporterFLOAT::SetReportBox, &ReporterFLOAT::GetReportBox,
                  GLObjectPVPReportBoxFLOAT>(desc, registered, "ReporterFLOAT", "float",
                                             GLSetter::Make<&ReporterFLOAT::Onreport>());
}
// Onreport passes on the address of the string it was given and makes no copy, so the string has
// to last until the call returns.
void ReporterSTRING::SetupTargetDesc(GLTargetDesc& desc, bool* registered) {
    SetupReporter<ReporterSTRING, &ReporterSTRING::SetReportBox, &ReporterSTRING::GetReportBox,
                  GLObjectPVPReportBoxSTRING>(desc, registered, "ReporterSTRING", "GLUcs2",
                                              GLSetter::Make<&ReporterSTRING::Onreport>());
}

void ReporterVOID::SlotHandlerreport(const long long&) {
    // Gives the box a readable value to point at instead of null. It is a local, so the address
    // holds only while Report runs.
    const long long zero = 0;
    GLReportDetail::Report(ReportBox, &zero);
}
