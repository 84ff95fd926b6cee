#pragma once

// A telemetry sink that records what reaches it: system-id members, events by name, reads of
// server-tuned texts (answered from `parameters`), registrations, event records written with
// a sequence number per event type, and parameter-changed calls.

#include "PlatformLib/DataBuffer.h"
#include "PlatformLib/GameServerEvent.h"
#include "PlatformLib/GameServerValues.h"
#include "PlatformLib/TelemetrySink.h"

#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace qotest {

class RecordingTelemetrySink : public PlatformLib::TelemetrySink {
public:
    static std::string str(const Qo::PureString& s) {
        return s.getText() ? std::string(s.getText(), size_t(s.getLength())) : std::string();
    }

    struct Call {
        std::string state;
        int member;
        std::string text;
        bool operator==(const Call& other) const {
            return state == other.state && member == other.member && text == other.text;
        }
    };
    void SetSystemIdMember(const Qo::PureString& state, int member, const Qo::PureString& text) override {
        calls.push_back({str(state), member, str(text)});
    }

    // Events by name with their parameters as text ("%.3f" for a float).
    struct EventCall {
        std::string name;
        std::vector<std::string> parameters;
    };
    void CreateEvent(const Qo::PureString& name, const PlatformLib::TelemetryEventParameter* parameters,
                     int count) override {
        EventCall call{str(name), {}};
        for (int i = 0; i < count; ++i) {
            const PlatformLib::TelemetryEventParameter& p = parameters[i];
            if (p.kind == PlatformLib::TelemetryEventParameter::Text)
                call.parameters.push_back(str(p.text));
            else if (p.kind == PlatformLib::TelemetryEventParameter::Float) {
                char text[64];
                std::snprintf(text, sizeof text, "%.3f", p.number);
                call.parameters.push_back(text);
            } else
                call.parameters.push_back(std::to_string(p.integer));
        }
        events.push_back(std::move(call));
    }

    Qo::String GetStrParameterValue(const Qo::PureString& name, const Qo::PureString& defaultValue) override {
        ++parameterReads;
        auto found = parameters.find(str(name));
        return found == parameters.end() ? Qo::String(defaultValue) : Qo::String(found->second.c_str());
    }

    // A boolean read: "1" or "true" in `parameters` is true, any other text false.
    bool GetBoolParameterValue(const Qo::PureString& name, bool defaultValue) override {
        ++parameterReads;
        auto found = parameters.find(str(name));
        return found == parameters.end() ? defaultValue : (found->second == "1" || found->second == "true");
    }

    // Registrations, by name and id at the moment of registering.
    struct Registration {
        std::string name;
        int id;
        void* object;
    };
    void RegisterParameter(PlatformLib::GameServerParameterBase* parameter) override {
        registeredParameters.push_back({str(parameter->GetName()), parameter->GetID(), parameter});
    }
    void RegisterState(PlatformLib::GameServerStateBase* state) override {
        registeredStates.push_back({str(state->GetName()), state->GetID(), state});
    }
    void RegisterEventType(PlatformLib::GameServerEventType* type) override {
        registeredEventTypes.push_back({str(type->GetName()), type->GetID(), type});
    }

    // One written record: its type's name and id, the sequence it was written with, and its
    // bytes (exactly GetDataSize of them when the event is sound).
    struct Record {
        std::string type;
        int typeId;
        uint32_t sequence;
        uint32_t declaredSize;
        std::vector<uint8_t> bytes;
    };
    void SendEvent(const PlatformLib::GameServerEvent& event) override {
        const PlatformLib::GameServerEventType& type = event.GetEventType();
        uint32_t& next = sequences[type.GetID()];
        PlatformLib::RCOReference<PlatformLib::WriteBuffer> wb(
            new PlatformLib::WriteBuffer(int(event.GetDataSize())));
        event.Write(next, *wb);
        const uint8_t* p = reinterpret_cast<const uint8_t*>(wb->GetData());
        records.push_back({str(type.GetName()), type.GetID(), next, event.GetDataSize(),
                           std::vector<uint8_t>(p, p + wb->GetLength())});
        ++next;
    }

    struct ParameterChange {
        std::string name;
        PlatformLib::GameServerParameterBase* parameter;
    };
    void OnParameterChanged(const Qo::PureString& name,
                            PlatformLib::GameServerParameterBase* parameter) override {
        parameterChanges.push_back({str(name), parameter});
    }

    std::vector<Call> calls;
    std::vector<EventCall> events;
    std::map<std::string, std::string> parameters;
    int parameterReads = 0;
    std::vector<Registration> registeredParameters;
    std::vector<Registration> registeredStates;
    std::vector<Registration> registeredEventTypes;
    std::map<int, uint32_t> sequences;
    std::vector<Record> records;
    std::vector<ParameterChange> parameterChanges;
};

} // namespace qotest
