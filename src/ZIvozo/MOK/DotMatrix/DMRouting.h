#pragma once

// The routing families' members for display signals: each passes the channel-and-text record
// unchanged to the output its family chooses. DotMatrixClearer lets the player clear the
// display by holding two buttons together.

#include "ZIvozo/Common/Core/GLGameModeSwitch.h"
#include "ZIvozo/Common/Logic/Case.h"
#include "ZIvozo/Common/Logic/CircularRandomSwitch.h"
#include "ZIvozo/Common/Logic/StateCase.h"
#include "ZIvozo/Common/Logic/StateDiverter.h"
#include "ZIvozo/Common/Logic/StateSwitch.h"
#include "ZIvozo/MOK/DotMatrix/DMInterface.h"

// Drops the record and fires "signal".
class Cast_DMI_AND_Data_Ref_VOID : public GLTarget {
    GL_DECLARE_TARGET(Cast_DMI_AND_Data_Ref_VOID)
public:
    GL_SIGNAL_INDEX(signal)
    void Oncast(const DMI_AND_Data_Ref&);
};

// Fires "Signal1" ... "Signal32" in order, each with one copy of the record taken first.
class ReplicatorDMI_AND_Data_Ref : public GLTarget {
    GL_DECLARE_TARGET(ReplicatorDMI_AND_Data_Ref)
public:
    static constexpr int outputCount = 32;
    GL_SIGNAL_ARRAY_INDEX(Signal)
    void Oninput(const DMI_AND_Data_Ref& value);
};

class CaseDMI_AND_Data_Ref : public CaseBase {
    GL_DECLARE_TARGET(CaseDMI_AND_Data_Ref)
public:
    // Eight outputs whatever the size; a selection beyond them routes nowhere.
    static constexpr int outputCount = 8;
    GL_SIGNAL_ARRAY_INDEX(Signal)
    void Oninput(const DMI_AND_Data_Ref& value);
};

class StateDiverterDMI_AND_Data_Ref : public StateDiverterBase {
    GL_DECLARE_TARGET(StateDiverterDMI_AND_Data_Ref)
public:
    GL_SIGNAL_INDEX(Else)
    GL_SIGNAL_ARRAY_INDEX(Signal)
    void Oninput(const DMI_AND_Data_Ref& value) { HandleInput(&value); }
    void CallSignalSignals(int index, const void* data) override {
        EmitSignal(SignalSignalsIndex() + index, data);
    }
    void CallElseSignal(const void* data) override { EmitSignal(SignalElseIndex(), data); }
};

class GameModeSwitchDMI_AND_Data_Ref
    : public GLGameModeSwitchDetail::SwitchBase<GameModeSwitchDMI_AND_Data_Ref> {
    GL_DECLARE_TARGET(GameModeSwitchDMI_AND_Data_Ref)
public:
    GL_SIGNAL_INDEX(running)
    GL_SIGNAL_INDEX(notRunning)
    // "running" when the owner runs, else "notRunning"; nothing without an owner.
    void Oninput(const DMI_AND_Data_Ref& value) { Route(&value); }
};

class CircularRandomSwitchDMI_AND_DataRef : public CircularRandomSwitchBase {
    GL_DECLARE_TARGET(CircularRandomSwitchDMI_AND_DataRef)
public:
    GL_SIGNAL_ARRAY_INDEX(Signal)
    void Oninput(const DMI_AND_Data_Ref& value);
    void CallSignal(int output, void* value) override;
};

class ReportBoxDMI_AND_Data_Ref : public GLTarget {
    GL_DECLARE_TARGET(ReportBoxDMI_AND_Data_Ref)
public:
    GL_SIGNAL_INDEX(Report)
};

GL_DECLARE_OBJECT_PVP(ReportBoxDMI_AND_Data_Ref, ReportBoxDMI_AND_Data_Ref)

class ReporterDMI_AND_Data_Ref : public GLTarget {
    GL_DECLARE_TARGET(ReporterDMI_AND_Data_Ref)
public:
    void Initialize() override {}
    // The box fires its "Report" with the record; nothing without a box.
    void Onreport(const DMI_AND_Data_Ref& value);
    void SetReportBox(ReportBoxDMI_AND_Data_Ref* const& box) { ReportBox = box; }
    ReportBoxDMI_AND_Data_Ref* const* GetReportBox() const { return &ReportBox; }

private:
    ReportBoxDMI_AND_Data_Ref* ReportBox = nullptr;
};

class StateSwitchDMI_AND_Data_Ref : public StateSwitchBase {
    GL_DECLARE_TARGET(StateSwitchDMI_AND_Data_Ref)
public:
    GL_SIGNAL_INDEX(Else)
    GL_SIGNAL_ARRAY_INDEX(Signal)
    void Oninput(const DMI_AND_Data_Ref& value) { HandleInput(&value); }
    void CallSignal(int index, const void* data) override { EmitSignal(SignalSignalsIndex() + index, data); }
    void CallElse(const void* data) override { EmitSignal(SignalElseIndex(), data); }
};

// Outputs "Signal0" ... "Signal7"; a state routed beyond them goes nowhere.
class StateCaseDMI_AND_Data_Ref : public StateCaseBase {
    GL_DECLARE_TARGET(StateCaseDMI_AND_Data_Ref)
public:
    static constexpr int outputCount = 8;
    GL_SIGNAL_ARRAY_INDEX(Signal)
    void Oninput(const DMI_AND_Data_Ref& value) { HandleInput(&value); }
    void CallSignalSignals(int index, const void* value) override;
};

// Two buttons held together (or "clear") clear the running channels from the top down: with
// the defaults down to and including the first opaque one, stopping untouched at one the
// player may not clear.
class DotMatrixClearer : public GLTarget {
    GL_DECLARE_TARGET(DotMatrixClearer)
public:
    void Initialize() override {}

    void ClearDisplay();

    void SlotHandlerclear(const long long&) { ClearDisplay(); }
    void SlotHandlerarm_1_up(const long long&);
    void SlotHandlerarm_1_down(const long long&) { m_State1 = false; }
    void SlotHandlerarm_2_up(const long long&);
    void SlotHandlerarm_2_down(const long long&) { m_State2 = false; }

    void SetState1(const bool& v) { m_State1 = v; }
    const bool& GetState1() const { return m_State1; }
    void SetState2(const bool& v) { m_State2 = v; }
    const bool& GetState2() const { return m_State2; }
    void Setignore_unclearable_background_interfaces(const bool& v) { m_ignoreUnclearable = v; }
    const bool& Getignore_unclearable_background_interfaces() const { return m_ignoreUnclearable; }

private:
    bool m_State1 = false;
    bool m_State2 = false;
    bool m_ignoreUnclearable = false;
};
