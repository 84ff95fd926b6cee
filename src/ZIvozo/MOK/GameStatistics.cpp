#include "ZIvozo/MOK/GameStatistics.h"

#include "Qo/Log.h"
#include "ZIvozo/Common/Core/DataBufferIOHandler.h"
#include "ZIvozo/Common/Core/GLSaveConstants.h"

#include <cmath>
#include <cstring>

namespace {

// The widest bucket: past it a score lands in the last bucket, so a huge time never loops.
constexpr int maxWidth = 1 << 30;

bool IsPowerOfTwo(unsigned v) {
    return v != 0 && (v & (v - 1)) == 0;
}

} // namespace

void GameStatistics::Reset() {
    m_Total = 0;
    m_Time = 0;
    m_Width = 1;
    m_Count = 0;
    std::memset(m_Buckets, 0, sizeof m_Buckets);
}

void GameStatistics::Merge() {
    const int n = m_Count;
    if (n >= 1) {
        uint64_t merged[maxBuckets];
        int k = 0;
        // The later bucket of each full pair holds the total at the pair's end.
        for (int i = 1; i < n; i += 2)
            merged[k++] = m_Buckets[i];
        if (n & 1)
            merged[k++] = m_Buckets[n - 1];
        merged[k++] = m_Buckets[n - 1];
        std::memcpy(m_Buckets, merged, sizeof(uint64_t) * unsigned(k));
        m_Count = k;
    }
    m_Width *= 2;
}

void GameStatistics::AddScore(double time, uint64_t score) {
    m_Total += score;
    // A time before the game began (or not a number) counts as its start.
    if (!(time >= 0))
        time = 0;
    double q = time / m_Width;
    while (q >= maxBuckets && m_Width < maxWidth) {
        Merge();
        q = time / m_Width;
    }
    const int index = q >= maxBuckets ? maxBuckets - 1 : int(q);
    if (index >= m_Count) {
        for (int i = m_Count; i <= index; ++i)
            m_Buckets[i] = m_Total;
        m_Count = index + 1;
    }
    m_Buckets[index] = m_Total;
    m_Time = time;
}

void GameStatistics::Save(DataBufferIOHandler& out) const {
    out.se_write<uint64_t>(m_Total);
    const float time = float(m_Time);
    out.WriteBytes(&time, sizeof time);
    out.se_write<uint32_t>(uint32_t(m_Width));
    out.se_write<uint8_t>(uint8_t(m_Count));
    for (int i = 0; i < m_Count; ++i)
        out.se_write<uint64_t>(m_Buckets[i]);
}

void GameStatistics::Load(DataBufferIOHandler& in, int version) {
    Reset();
    if (!GLConstants::savedWith(version, GLConstants::tableSaveStateStatistics))
        return;
    const uint64_t total = in.se_read<uint64_t>();
    float time = 0;
    in.ReadBytes(&time, sizeof time);
    const uint32_t width = in.se_read<uint32_t>();
    if (in.GetBytesLeft() == 0) {
        m_Total = total;
        m_Time = time;
        m_Width = IsPowerOfTwo(width) && width <= unsigned(maxWidth) ? int(width) : 1;
        return;
    }
    const int count = in.se_read<uint8_t>();
    // Buckets past the list's room are read and dropped, so later fields stay in step.
    uint64_t dropped = 0;
    for (int i = 0; i < count; ++i) {
        const uint64_t bucket = in.se_read<uint64_t>();
        if (i < maxBuckets)
            m_Buckets[i] = bucket;
        else
            ++dropped;
    }
    if (dropped && Qo::log.isEnabled(Qo::LogLevel_WARNING))
        Qo::log.log_(Qo::LogLevel_WARNING, "Game statistics: %n stored buckets beyond %n dropped",
                     Qo::fs32(int(dropped)), Qo::fs32(maxBuckets));
    // A width that the writer never stores (not a power of two) would make later scores land
    // outside the buckets: the curve is dropped instead.
    if (!IsPowerOfTwo(width) || width > unsigned(maxWidth) || !std::isfinite(time)) {
        if (Qo::log.isEnabled(Qo::LogLevel_WARNING))
            Qo::log.log_(Qo::LogLevel_WARNING, "Game statistics: stored bucket width %n refused",
                         Qo::fu32(width));
        Reset();
        return;
    }
    m_Total = total;
    m_Time = time;
    m_Width = int(width);
    m_Count = count < maxBuckets ? count : maxBuckets;
}
