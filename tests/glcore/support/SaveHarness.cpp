/*
 * Turns engine state into byte vectors and back, dumps it as text for comparison, and seeds the
 * random generators for repeatable runs. Save and load both go through a memory handler, so a load
 * has to use the byte order and version of its save.
 */
#include "glcore/support/SaveHarness.h"

#include "Qo/InputStream.h"
#include "Qo/Random.h"
#include "ZIvozo/Common/Core/DataBufferIOHandler.h"

namespace gltest {

std::vector<unsigned char> SaveEngine(GLEngine& engine, unsigned byteOrder, size_t room, unsigned version) {
    std::vector<unsigned char> bytes(room, 0);
    DataBufferIOHandler io(bytes.data(), int(bytes.size()));
    io.SetByteOrder(byteOrder);
    engine.SetSaveVersion(version);
    engine.Save(io);
    // The zeros behind the handler's final position are not part of the record.
    bytes.resize(io.GetPosition());
    return bytes;
}

bool LoadEngine(GLEngine& engine, const std::vector<unsigned char>& bytes, bool restoreClock,
                unsigned byteOrder, unsigned version) {
    std::vector<unsigned char> copy = bytes;
    // An empty record gives the handler a null pointer and size 0.
    DataBufferIOHandler io(copy.empty() ? nullptr : copy.data(), int(copy.size()));
    io.SetByteOrder(byteOrder);
    engine.SetSaveVersion(version);
    return engine.Load(io, restoreClock);
}

std::string DumpEngine(GLEngine& engine) {
    std::string dump;
    for (int i = 0; i < engine.GetObjectCount(); ++i) {
        const GLStr text = engine.GetObject(unsigned(i))->ToString();
        dump.append(text.GetText(), size_t(text.GetLength()));
    }
    return dump;
}

bool ParseBinary(GLEngine& engine, const std::vector<uint8_t>& bytes) {
    Qo::MemoryInputStream stream(bytes.data(), int(bytes.size()));
    return engine.ParseBin(stream, true);
}

void SeedRandom(uint32_t seed, GLEngine* engine) {
    Qo::goodRandom.setSeed(seed);
    if (engine)
        engine->SetRandomSeed(int(seed));
}

} // namespace gltest
