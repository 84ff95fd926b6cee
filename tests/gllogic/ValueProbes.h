#pragma once

// Helpers of the value-object tests: a probe per watched signal, so that the shared probe
// log reads as an ordered list of "signal value" events, and slot calls by name through
// the class descriptor (the same handler a connection would reach).

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "glcore/support/LogicHarness.h"

namespace gltest {

// Connects each named signal of the object to a probe of its own, keyed prefix + signal,
// through the probe's slot of the signal's argument type.
inline void Watch(TestEngine& engine, GLTarget* object, const std::vector<std::string>& signals,
                  const std::string& prefix = "") {
    for (const std::string& name : signals) {
        const int index = object->FindSignal(name.c_str());
        ASSERT_GE(index, 0) << "no signal " << name;
        const GLSignalDesc signal = object->GetSignal(index);
        HarnessProbe* probe = engine.Make<HarnessProbe>(prefix + name);
        ASSERT_TRUE(GLTarget::Connect(object, GLStr::Ref(name.c_str()), probe, signal.argumentType,
                                      unsigned(engine.GetConnectorCount())));
    }
}

// The probe log as "signal value", or "signal" alone for void signals.
inline std::vector<std::string> Events() {
    std::vector<std::string> events;
    for (const ProbeEntry& e : HarnessProbe::Log())
        events.push_back(e.slot == "void" ? e.object : e.object + " " + e.value);
    return events;
}

inline void ClearEvents() {
    HarnessProbe::Log().clear();
}

// A fixture whose tests start and end with an empty probe log.
class ProbeLogTest : public ::testing::Test {
protected:
    void SetUp() override { ClearEvents(); }
    void TearDown() override { ClearEvents(); }
};

// Runs the object's slot with the value, through the descriptor's handler.
template <class T> void Slot(GLTarget* object, const char* name, const T& value) {
    const int index = object->FindSlot(name);
    ASSERT_GE(index, 0) << "no slot " << name;
    object->GetSlot(index).handler.Call(&value);
}
inline void Slot(GLTarget* object, const char* name) {
    const long long zero = 0;
    Slot(object, name, zero);
}

} // namespace gltest
