// The downloads' telemetry events as rows of texts: the name, then each parameter (a float as
// whole seconds with an "s").
#pragma once

#include "PlatformLib/TelemetrySink.h"

#include <string>
#include <vector>

namespace downloadevents {

inline std::string text(const Qo::PureString& s) {
    return s.getText() ? std::string(s.getText(), size_t(s.getLength())) : std::string();
}

struct Events : PlatformLib::TelemetrySink {
    void CreateEvent(const Qo::PureString& name, const PlatformLib::TelemetryEventParameter* parameters,
                     int count) override {
        using PlatformLib::TelemetryEventParameter;
        std::vector<std::string> row{text(name)};
        for (int i = 0; i < count; ++i) {
            const TelemetryEventParameter& p = parameters[i];
            if (p.kind == TelemetryEventParameter::Text)
                row.push_back(text(p.text));
            else if (p.kind == TelemetryEventParameter::Float)
                row.push_back(std::to_string(int(p.number)) + "s");
            else
                row.push_back(std::to_string(p.integer));
        }
        rows.push_back(row);
    }
    std::vector<std::vector<std::string>> rows;
};

} // namespace downloadevents
