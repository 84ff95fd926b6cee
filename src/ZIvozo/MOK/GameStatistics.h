#pragma once

// How the running game's score grew: the running total sampled in up to 200 time buckets of
// equal width. The width starts at one second and doubles (merging the buckets) whenever the
// game runs past the last bucket.

#include <stdint.h>

class DataBufferIOHandler;

class GameStatistics {
public:
    static constexpr int maxBuckets = 200;

    GameStatistics() { Reset(); }

    void Reset();
    // time: seconds since the game began (0 before a game began).
    void AddScore(double time, uint64_t score);
    void Save(DataBufferIOHandler& out) const;
    void Load(DataBufferIOHandler& in, int version);

    uint64_t GetTotal() const { return m_Total; }
    double GetTime() const { return m_Time; }
    void SetTime(double time) { m_Time = time; }
    int GetWidth() const { return m_Width; }
    int GetCount() const { return m_Count; }
    uint64_t GetBucket(int i) const { return m_Buckets[i]; }

private:
    void Merge();

    uint64_t m_Total;
    double m_Time;
    int m_Width;
    uint64_t m_Buckets[maxBuckets];
    int m_Count;
};
