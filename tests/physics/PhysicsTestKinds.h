#pragma once

// A recording emitter for the contact tests: what the physics asks of an emitter, without a
// node or particles behind it.

#include "Qo/EmitterNode.h"

#include <vector>

namespace qotest {

class RecordingEmitter : public Qo::Fp::EmitterNode {
public:
    bool frozen = false;
    // Each emission: the seconds, whether the emitter was unfrozen for it, and the placement.
    struct Emission {
        float seconds;
        bool unfrozen;
        Qo::Matrix_float placement;
    };
    std::vector<Emission> emissions;
    int restarts = 0;
    bool emitting = false;

    void setFrozen(bool f) override { frozen = f; }
    void emit(float seconds, const Qo::Matrix_float& placement) override {
        emissions.push_back({seconds, !frozen, placement});
    }
    void restart() override { ++restarts; }
    bool isEmitting() const override { return emitting; }
};

} // namespace qotest
