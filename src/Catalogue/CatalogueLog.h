#pragma once

// The "catalogue" log: packs, records, bundles, addresses and the catalogue's processes, the
// push notifications.

#include "Qo/Log.h"

// Never destroyed: a log destroyed after the root log at exit would unlink from a dead root.
extern Qo::Log& log_catalogue;

template <class... P> void CatalogueLogAt(Qo::LogLevel level, const char* pattern, const P&... parameters) {
    if (!log_catalogue.isEnabled(level))
        return;
    if constexpr (sizeof...(P) == 0) {
        log_catalogue.logArray_(level, Qo::PureString(pattern), 0, nullptr);
    } else {
        const Qo::FormatParameter list[] = {Qo::FormatParameter(parameters)...};
        log_catalogue.logArray_(level, Qo::PureString(pattern), int(sizeof...(P)), list);
    }
}

template <class... P> void CatalogueLogWarning(const char* pattern, const P&... parameters) {
    CatalogueLogAt(Qo::LogLevel_WARNING, pattern, parameters...);
}

template <class... P> void CatalogueLogInfo(const char* pattern, const P&... parameters) {
    CatalogueLogAt(Qo::LogLevel_INFO, pattern, parameters...);
}
