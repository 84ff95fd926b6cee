#pragma once

// What the tests of both interpolators share: the start a host gives a read logic file, the
// probe log read as positions and arrivals, slot calls by name and the hot-seat property list.

#include <string>
#include <vector>

#include "glcore/support/DescriptorVocabulary.h"
#include "glcore/support/LogicHarness.h"

namespace gltest {

// The phases and the reset, as the host runs them after reading a logic file.
inline void StartPhases(GLEngine& engine) {
    engine.PreInitialize();
    engine.Initialize();
    engine.PostInitialize();
    engine.Reset();
}

// The probe log: the value for what the probe "pos" received (a position), else the
// receiving probe's name.
inline std::vector<std::string> PositionEvents() {
    std::vector<std::string> out;
    for (const ProbeEntry& e : HarnessProbe::Log())
        out.push_back(e.object == "pos" ? e.value : e.object);
    return out;
}

// Calls the object's slot by name with the value.
template <class T> void FireSlot(GLTarget* object, const char* slot, const T& value) {
    object->GetSlot(object->FindSlot(Qo::PureString(slot))).handler.Call(&value);
}

// The properties of desc that the object saves now, space-separated in descriptor order.
inline std::string SerializableProperties(GLTarget* object, const GLTargetDesc& desc) {
    std::string out;
    for (int i = 0; i < desc.properties.count; ++i) {
        if (object->IsPropertySerializable(desc.properties[i])) {
            out += out.empty() ? "" : " ";
            out += detail::Text(desc.properties[i].name);
        }
    }
    return out;
}

} // namespace gltest
