#pragma once

#include "Qo/OutputStream.h"

#include <string>
#include <vector>

namespace qotest {

// An output stream that keeps every writeSafe call as one piece, so that tests can see how
// a writer splits its output.
class RecordingOutputStream : public Qo::OutputStream {
public:
    std::vector<std::string> writes;
    int closeCalls = 0;

    void close() override { ++closeCalls; }
    int writeRaw(const void* data, int n) override {
        writeSafe(data, n);
        return n;
    }
    void writeSafe(const void* data, int n) override {
        writes.emplace_back(static_cast<const char*>(data), static_cast<size_t>(n));
    }
    using Qo::OutputStream::writeSafe;
    int position() override { return static_cast<int>(text().size()); }

    std::string text() const {
        std::string all;
        for (const std::string& w : writes)
            all += w;
        return all;
    }
    // The text read as 16-bit units (for the UCS-2 adapters).
    std::vector<unsigned short> units() const {
        const std::string all = text();
        std::vector<unsigned short> result(all.size() / 2);
        for (size_t i = 0; i < result.size(); ++i)
            result[i] = static_cast<unsigned short>(static_cast<unsigned char>(all[2 * i]) |
                                                    static_cast<unsigned char>(all[2 * i + 1]) << 8);
        return result;
    }
};

} // namespace qotest
