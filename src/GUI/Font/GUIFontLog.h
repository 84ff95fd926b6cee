#pragma once

// The "guifont" log (fonts and their store) and the "guitext" log (text layout).

#include "Qo/Log.h"

// Never destroyed: a log destroyed after the root log at exit would unlink from a dead root.
extern Qo::Log& log_guifont;
extern Qo::Log& log_guitext;

namespace GUI {

template <class... P> void LogTo(Qo::Log& log, const char* pattern, const P&... parameters) {
    if (log.isEnabled(Qo::LogLevel_WARNING)) {
        const Qo::FormatParameter list[] = {Qo::FormatParameter(parameters)...};
        log.logArray_(Qo::LogLevel_WARNING, Qo::PureString(pattern), int(sizeof...(P)), list);
    }
}

} // namespace GUI
