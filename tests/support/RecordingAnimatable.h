/*
 * Turns each typed setter call into one uniform entry, so a test can compare a whole sequence of
 * calls with ==. The overloads flatten their argument to floats and hand it to record, which
 * appends in order of arrival. Entries stay until the test clears calls itself.
 */
#pragma once

// A target that records every setter call (setter, slot, value as floats), for the channel
// and animation tests.

#include "Qo/Animatable.h"
#include "Qo/IString.h"
#include "Qo/Math.h"

#include <cstdint>
#include <string>
#include <vector>

namespace qotest {

struct AnimatableCall {
    std::string setter; // "bool", "float", "point", "quaternion", "scale", "matrix", "3x3", "3x4"
    int slot;
    std::vector<float> value;

    // Floats are compared exactly, with no tolerance.
    bool operator==(const AnimatableCall&) const = default;
};

class RecordingAnimatable : public Qo::Animatable {
public:
    uint32_t category = 0x200000;
    Qo::IString name;
    std::vector<AnimatableCall> calls;

    uint32_t animatableCategory() const override { return category; }
    const Qo::IString* animatableName() const override { return &name; }
    // Stored as 1 or 0; the setter text is what tells true from a float of 1.
    void animatableSet(int slot, bool v) override { record("bool", slot, {v ? 1.0f : 0.0f}); }
    void animatableSet(int slot, float v) override { record("float", slot, {v}); }
    void animatableSet(int slot, const Qo::Point3_float& v) override {
        record("point", slot, {v.x, v.y, v.z});
    }
    void animatableSet(int slot, const Qo::Quaternion_float& v) override {
        record("quaternion", slot, {v.x, v.y, v.z, v.w});
    }
    // Only the call and its slot are kept; value stays empty.
    void animatableSet(int slot, const Qo::Scale3_float&) override { record("scale", slot, {}); }
    void animatableSet(int slot, const Qo::Matrix_float& v) override {
        record("matrix", slot, std::vector<float>(v.m, v.m + 16));
    }
    // Keeps all sixteen floats of the matrix, not just nine.
    void animatableSet_3x3(int slot, const Qo::Matrix_float& v) override {
        record("3x3", slot, std::vector<float>(v.m, v.m + 16));
    }
    // v must point to at least twelve floats.
    void animatableSet_3x4(int slot, const float* v) override {
        record("3x4", slot, std::vector<float>(v, v + 12));
    }

    // The last call's value (empty when there was none).
    std::vector<float> last() const { return calls.empty() ? std::vector<float>() : calls.back().value; }

private:
    void record(const char* setter, int slot, std::vector<float> value) {
        calls.push_back({setter, slot, std::move(value)});
    }
};

} // namespace qotest
