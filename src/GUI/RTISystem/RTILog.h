#pragma once

// The "rti" log: RTI records, properties and the configuration serializer.

#include "Qo/Log.h"

extern Qo::Log log_rti;

template <class... P> void RTILogWarning(const char* pattern, const P&... parameters) {
    if (log_rti.isEnabled(Qo::LogLevel_WARNING)) {
        const Qo::FormatParameter list[] = {Qo::FormatParameter(parameters)...};
        log_rti.logArray_(Qo::LogLevel_WARNING, Qo::PureString(pattern), int(sizeof...(P)), list);
    }
}
