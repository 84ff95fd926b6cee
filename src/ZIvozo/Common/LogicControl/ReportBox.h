#pragma once

// Report boxes collect: a box has one signal, "Report", and any number of reporters naming
// it in "ReportBox" fire it with their value, as if the box had fired it, through the box's
// single connection. A reporter without a box does nothing.

#include "ZIvozo/Common/Core/GLBase.h"
#include "ZIvozo/Common/Core/GLObjectPVP.h"

class ReportBoxVOID : public GLTarget {
    GL_DECLARE_TARGET(ReportBoxVOID)
public:
    GL_SIGNAL_INDEX(Report)
};
class ReportBoxBOOL : public GLTarget {
    GL_DECLARE_TARGET(ReportBoxBOOL)
public:
    GL_SIGNAL_INDEX(Report)
};
class ReportBoxINT : public GLTarget {
    GL_DECLARE_TARGET(ReportBoxINT)
public:
    GL_SIGNAL_INDEX(Report)
};
class ReportBoxFLOAT : public GLTarget {
    GL_DECLARE_TARGET(ReportBoxFLOAT)
public:
    GL_SIGNAL_INDEX(Report)
};
class ReportBoxSTRING : public GLTarget {
    GL_DECLARE_TARGET(ReportBoxSTRING)
public:
    GL_SIGNAL_INDEX(Report)
};

GL_DECLARE_OBJECT_PVP(ReportBoxVOID, ReportBoxVOID)
GL_DECLARE_OBJECT_PVP(ReportBoxBOOL, ReportBoxBOOL)
GL_DECLARE_OBJECT_PVP(ReportBoxINT, ReportBoxINT)
GL_DECLARE_OBJECT_PVP(ReportBoxFLOAT, ReportBoxFLOAT)
GL_DECLARE_OBJECT_PVP(ReportBoxSTRING, ReportBoxSTRING)

namespace GLReportDetail {
// Fires the box's "Report" with the value pointer; nothing without a box.
template <class Box> void Report(Box* box, const void* value) {
    if (box)
        box->GetConnection(unsigned(Box::SignalReportIndex()))->_Call(box, value);
}
} // namespace GLReportDetail

class ReporterVOID : public GLTarget {
    GL_DECLARE_TARGET(ReporterVOID)
public:
    void Initialize() override {}
    // The argument is ignored; the box reports a 64-bit zero.
    void SlotHandlerreport(const long long& unused);
    void SetReportBox(ReportBoxVOID* const& box) { ReportBox = box; }
    ReportBoxVOID* const* GetReportBox() const { return &ReportBox; }

private:
    ReportBoxVOID* ReportBox = nullptr;
};

class ReporterBOOL : public GLTarget {
    GL_DECLARE_TARGET(ReporterBOOL)
public:
    void Initialize() override {}
    void Onreport(const bool& value) { GLReportDetail::Report(ReportBox, &value); }
    void SetReportBox(ReportBoxBOOL* const& box) { ReportBox = box; }
    ReportBoxBOOL* const* GetReportBox() const { return &ReportBox; }

private:
    ReportBoxBOOL* ReportBox = nullptr;
};

class ReporterINT : public GLTarget {
    GL_DECLARE_TARGET(ReporterINT)
public:
    void Initialize() override {}
    void Onreport(const long long& value) { GLReportDetail::Report(ReportBox, &value); }
    void SetReportBox(ReportBoxINT* const& box) { ReportBox = box; }
    ReportBoxINT* const* GetReportBox() const { return &ReportBox; }

private:
    ReportBoxINT* ReportBox = nullptr;
};

class ReporterFLOAT : public GLTarget {
    GL_DECLARE_TARGET(ReporterFLOAT)
public:
    void Initialize() override {}
    void Onreport(const float& value) { GLReportDetail::Report(ReportBox, &value); }
    void SetReportBox(ReportBoxFLOAT* const& box) { ReportBox = box; }
    ReportBoxFLOAT* const* GetReportBox() const { return &ReportBox; }

private:
    ReportBoxFLOAT* ReportBox = nullptr;
};

class ReporterSTRING : public GLTarget {
    GL_DECLARE_TARGET(ReporterSTRING)
public:
    void Initialize() override {}
    void Onreport(const GLUcs2& value) { GLReportDetail::Report(ReportBox, &value); }
    void SetReportBox(ReportBoxSTRING* const& box) { ReportBox = box; }
    ReportBoxSTRING* const* GetReportBox() const { return &ReportBox; }

private:
    ReportBoxSTRING* ReportBox = nullptr;
};
