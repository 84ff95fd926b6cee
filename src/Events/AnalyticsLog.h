#pragma once

// The product's analytics client: one JSON line per event ({"event": name, "params": {key:
// value, ...}}, UTF-8, escaped) appended to a file that only the player can read. The file
// stops growing at its size bound; the first refused event says so once in the log.

#include "Events/MetricSystem.h"

class cJsonLinesAnalyticsClient : public cAnalyticsClient {
public:
    enum { DefaultMaxBytes = 1 << 20 };

    // An empty path writes nothing.
    explicit cJsonLinesAnalyticsClient(const Qo::PureString& path, long maxBytes = DefaultMaxBytes);

    void LogEvent(const Qo::PureString& name) override;
    void LogEvent(const Qo::PureString& name, const Qo::PureString* keys, const Qo::PureString* values,
                  int count) override;

    // "analytics.jsonl" in the cache folder; empty when no folder is known.
    static Qo::String DefaultPath();

private:
    void Append(const Qo::String& line);

    Qo::String m_Path;
    long m_MaxBytes;
    bool m_FullLogged = false;
    bool m_FailLogged = false;
};

// Installs the product client unless the setting "QO_ANALYTICS" is "off", which keeps the
// null client. Called once by the start-up's analytics session.
void StartAnalyticsSession();
