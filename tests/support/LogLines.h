#pragma once

// Collects the lines one engine log (and its children) writes while it lives.

#include "Qo/Log.h"

#include <string>
#include <vector>

namespace qotest {

struct LogLines : Qo::LogOutput {
    Qo::Log& log;
    std::vector<std::string> lines;
    explicit LogLines(Qo::Log& watched) : log(watched) {
        Qo::Log::update();
        log.addOutput(*this);
    }
    ~LogLines() override { log.removeOutput(*this); }
    void onMessage(const Qo::LogMessage& m) override { lines.emplace_back(m.text, size_t(m.length)); }
};

} // namespace qotest
