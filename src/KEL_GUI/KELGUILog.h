#pragma once

// The "kelgui" log of the game GUI frame.

#include "Qo/Log.h"

// Never destroyed: a log destroyed after the root log at exit would unlink from a dead root.
extern Qo::Log& log_kelgui;

template <class... P> void KELGUILogWarning(const char* pattern, const P&... parameters) {
    if (log_kelgui.isEnabled(Qo::LogLevel_WARNING)) {
        const Qo::FormatParameter list[] = {Qo::FormatParameter(parameters)...};
        log_kelgui.logArray_(Qo::LogLevel_WARNING, Qo::PureString(pattern), int(sizeof...(P)), list);
    }
}
