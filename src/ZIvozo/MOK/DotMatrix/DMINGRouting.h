#pragma once

// The routing objects typed on a direct-draw channel ("PDMING"): they carry a channel's
// "render" to several painters or choose which painter paints. A replicator lets 16 painters
// draw into one pass in output order; the case, state case, state diverter and game-mode
// switch are their families' rules on this value type. Cases and state cases keep 8 outputs
// whatever their size: a selection of 8 or more routes nowhere.

#include "ZIvozo/Common/Core/GLGameModeSwitch.h"
#include "ZIvozo/Common/Logic/Case.h"
#include "ZIvozo/Common/Logic/StateCase.h"
#include "ZIvozo/Common/Logic/StateDiverter.h"
#include "ZIvozo/MOK/DotMatrix/DMING.h"

class ReplicatorDMING_Interface : public GLTarget {
    GL_DECLARE_TARGET(ReplicatorDMING_Interface)
public:
    static constexpr int signalCount = 16;
    GL_SIGNAL_ARRAY_INDEX(Signal)
    void Oninput(DMING* const& channel);
};

class CaseDMING : public CaseBase {
    GL_DECLARE_TARGET(CaseDMING)
public:
    static constexpr int outputCount = 8;
    GL_SIGNAL_ARRAY_INDEX(Signal)
    void Oninput(DMING* const& channel) {
        DMING* copy = channel;
        RouteInput(&copy);
    }
};

class StateCaseDMING : public StateCaseBase {
    GL_DECLARE_TARGET(StateCaseDMING)
public:
    static constexpr int outputCount = 8;
    GL_SIGNAL_ARRAY_INDEX(Signal)
    void Oninput(DMING* const& channel) {
        DMING* copy = channel;
        HandleInput(&copy);
    }
    void CallSignalSignals(int index, const void* value) override;
};

class StateDiverterDMING : public StateDiverterBase {
    GL_DECLARE_TARGET(StateDiverterDMING)
public:
    GL_SIGNAL_INDEX(Else)
    GL_SIGNAL_ARRAY_INDEX(Signal)
    void Oninput(DMING* const& channel) {
        DMING* copy = channel;
        HandleInput(&copy);
    }
    void CallSignalSignals(int index, const void* data) override {
        EmitSignal(SignalSignalsIndex() + index, data);
    }
    void CallElseSignal(const void* data) override { EmitSignal(SignalElseIndex(), data); }
};

class GameModeSwitchDMING : public GLGameModeSwitchDetail::SwitchBase<GameModeSwitchDMING> {
    GL_DECLARE_TARGET(GameModeSwitchDMING)
public:
    GL_SIGNAL_INDEX(running)
    GL_SIGNAL_INDEX(notRunning)
    void Oninput(DMING* const& channel) {
        DMING* copy = channel;
        Route(&copy);
    }
};
