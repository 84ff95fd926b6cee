#pragma once

// The "rti" log (records, properties, the configuration serializer); the "squirrel" log
// (script errors) comes with the script VM's header.

#include "Qo/Log.h"
#include "Squirrel/SQVM.h"

// Never destroyed: a log destroyed after the root log at exit would unlink from a dead root.
extern Qo::Log& log_rti;

template <class... P> void RTILogWarning(const char* pattern, const P&... parameters) {
    if (log_rti.isEnabled(Qo::LogLevel_WARNING)) {
        const Qo::FormatParameter list[] = {Qo::FormatParameter(parameters)...};
        log_rti.logArray_(Qo::LogLevel_WARNING, Qo::PureString(pattern), int(sizeof...(P)), list);
    }
}
