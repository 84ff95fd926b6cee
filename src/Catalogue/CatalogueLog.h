#pragma once

// The "catalogue" log: packs, records, bundles, addresses and the catalogue's processes.

#include "Qo/Log.h"

// Never destroyed: a log destroyed after the root log at exit would unlink from a dead root.
extern Qo::Log& log_catalogue;

template <class... P> void CatalogueLogWarning(const char* pattern, const P&... parameters) {
    if (!log_catalogue.isEnabled(Qo::LogLevel_WARNING))
        return;
    if constexpr (sizeof...(P) == 0) {
        log_catalogue.logArray_(Qo::LogLevel_WARNING, Qo::PureString(pattern), 0, nullptr);
    } else {
        const Qo::FormatParameter list[] = {Qo::FormatParameter(parameters)...};
        log_catalogue.logArray_(Qo::LogLevel_WARNING, Qo::PureString(pattern), int(sizeof...(P)), list);
    }
}
