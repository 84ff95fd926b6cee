#pragma once

// The one narrow way the platform library reaches telemetry. The default does nothing; the
// telemetry service installs its own.

#include "Qo/String.h"

namespace PlatformLib {

class TelemetrySink {
public:
    virtual ~TelemetrySink() {}
    // Sets the member of a string-state collection ("SYSID2") to a text, when the collection
    // exists.
    virtual void SetSystemIdMember(const Qo::PureString& state, int member, const Qo::PureString& text) {
        (void)state, (void)member, (void)text;
    }
};

// The installed sink (never null); SetTelemetrySink(null) restores the inert one. The caller
// keeps ownership. Returns the sink it replaces.
TelemetrySink& GetTelemetrySink();
TelemetrySink* SetTelemetrySink(TelemetrySink* sink);

} // namespace PlatformLib
