#pragma once

#include "Qo/InputStream.h"

#include <cerrno>
#include <cstdint>
#include <vector>

namespace qotest {

// An input stream over memory that records every call into its source (lread sizes,
// lseekSet positions). Its data end at `data.size()`; with `failAt` set, the source
// fails with a system error (EIO) once the position reaches that byte. `maxPerCall`
// makes lread deliver short counts. With `blockSize` set, the bytes from `blockStart` on
// come only in whole blocks of that size (the last may be short): a request with no room
// for the next block gets 0 and no error, as from a compressed stream.
class FakeInputStream : public Qo::InputStream {
public:
    struct Call {
        char kind;       // 'r' lread, 's' lseekSet
        long long value; // requested size or position
        bool operator==(const Call& o) const { return kind == o.kind && value == o.value; }
    };

    std::vector<uint8_t> data;
    long long pos = 0;
    long long failAt = -1;
    int maxPerCall = 0;
    int blockSize = 0;
    long long blockStart = 0;
    std::vector<Call> calls;

    explicit FakeInputStream(std::vector<uint8_t> bytes, int bufferSize = 0) : data(std::move(bytes)) {
        if (bufferSize > 0)
            allocateBuffer_(bufferSize);
    }
    // Bytes 0, 1, 2, ... (mod 251) so that every offset is recognisable.
    static std::vector<uint8_t> pattern(int n) {
        std::vector<uint8_t> v(static_cast<size_t>(n));
        for (int i = 0; i < n; ++i)
            v[size_t(i)] = uint8_t(i % 251);
        return v;
    }

    bool getSize(long long& size) override {
        size = (long long)data.size();
        return true;
    }
    void ldestroy() override { freeBuffer_(); }
    int lread(void* target, int n, Qo::SysError& error) override {
        calls.push_back({'r', n});
        long long limit = (long long)data.size();
        if (failAt >= 0 && failAt < limit)
            limit = failAt;
        long long count = limit - pos;
        if (count > n)
            count = n;
        if (maxPerCall > 0 && count > maxPerCall)
            count = maxPerCall;
        if (count <= 0) {
            if (failAt >= 0 && pos >= failAt)
                error.set(Qo::SysError::Kind_System, EIO);
            else
                error.set(Qo::SysError::Kind_EndOfData);
            return 0;
        }
        if (blockSize > 0 && pos + count > blockStart && pos + count < limit) {
            long long end = pos + count;
            end = blockStart + (end - blockStart) / blockSize * blockSize;
            count = end > pos ? end - pos : 0;
            if (count == 0)
                return 0;
        }
        std::copy(data.begin() + pos, data.begin() + pos + count, static_cast<uint8_t*>(target));
        pos += count;
        return int(count);
    }
    bool lseekSet(long long position, Qo::SysError& error) override {
        calls.push_back({'s', position});
        if (position < 0) {
            error.set(Qo::SysError::Kind_System, EINVAL);
            return false;
        }
        pos = position;
        return true;
    }
    void lsetWholeArea() override {
        restoreWindow();
        areaEnd = unlimited;
    }
};

// Counts onError calls.
struct CountingErrorHandler : Qo::InputStreamErrorHandler {
    int count = 0;
    void onError() override { ++count; }
};

} // namespace qotest
