#pragma once

// Small shared services of the table logic: the layout hash of the save formats, the
// profiler brackets, the score text and bit and number helpers.

#include "Qo/Hash.h"
#include "ZIvozo/Common/Core/GLString.h"

class DataBufferIOHandler;
class GLEngine;

// A SHA-256 value kept as the eight result words; stored as 32 bytes, each word
// little-endian (so not the usual printed digest order). A new hash is all zero.
class GLHash {
public:
    GLHash();

    // Feeds the bytes and recomputes the words over everything fed so far. Ignored once the
    // value was read from a buffer.
    void Add(const char* bytes, int n);
    void Add(const void* bytes, int n) { Add(static_cast<const char*>(bytes), n); }

    // Freezes the hash and copies min(32, bytes left) stored bytes over the words; words
    // past the bytes copied keep their value.
    void Read(DataBufferIOHandler& handler);
    // The 32 stored bytes.
    void Write(DataBufferIOHandler& handler) const;

    // -1, 0 or 1, word by word as unsigned numbers.
    static int Compare(const GLHash& a, const GLHash& b);
    // The sum of the 32 stored bytes (0 to 8160).
    int AsInt() const;

    bool IsFrozen() const { return m_Frozen; }
    unsigned GetWord(int index) const { return m_Words[index]; }

private:
    bool m_Frozen;
    unsigned m_Words[8];
    Qo::Sha256 m_Sha;
};

// Brackets a long phase of the engine. Nothing is measured or reported.
class GLProfiler {
public:
    GLProfiler() : m_StartTime(0.0f), m_Running(false) {}

    void Start(const char* name, bool unused);
    void Stop(const char* label, int count);

    bool IsRunning() const { return m_Running; }
    float GetStartTime() const { return m_StartTime; }
    const GLStr& GetName() const { return m_Name; }

private:
    float m_StartTime;
    bool m_Running;
    GLStr m_Name;
};

// The score as shown: digits grouped in threes with the interface's separator; with the
// millions flag, whole millions as the number of millions and the "Million"/"Million_s"
// text. At most 127 units.
GLUcs2 Point2Str(GLEngine* engine, unsigned long long points, bool millions);

int StrLen(const char* text);
// Appends as much of the n bytes of text as fits behind the length bytes of a buffer of
// capacity bytes.
void AppendBounded(char* buffer, int capacity, int& length, const char* text, int n);
// The lowest set bit (0 to 31), -1 for none.
int GetFirstBit(int mask);
// The number of set bits.
int GetBitNum(int mask);
bool IsNumeric(char c);
// Halves away from zero; out-of-range values give the nearest limit, NaN gives 0.
int Round(float value);
long long Round(long long value);
// The documents folder with a final "/".
GLStr GetRootDir();
