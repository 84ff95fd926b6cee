// The stored table: the whole running table written into one record and restored from it
// (the table state, engine time, the ball manager's players, modes, on-screen buttons,
// tweaks, statistics and the game-begin time), then the random generators, so that a restored
// game draws the numbers the saved one would have drawn, and the stuck-ball barrier's watch.

#include "App/TableInfo.h"
#include "Physics/ElementBodies.h"
#include "Qo/InputStream.h"
#include "Qo/OutputStream.h"
#include "Qo/Random.h"
#include "Table/Table.h"
#include "Table/TableLog.h"
#include "ZIvozo/Common/Core/DataBufferIOHandler.h"
#include "ZIvozo/Common/Core/GLSaveConstants.h"
#include "ZIvozo/Common/Core/GLUtils.h"
#include "ZIvozo/Common/LogicControl/DelayedCall.h"
#include "ZIvozo/MOK/GLTable.h"
#include "ZIvozo/MOK/StoredStateServices.h"

#include <float.h>
#include <initializer_list>
#include <string.h>

namespace {

constexpr int scratchSize = 0x100000;
constexpr int storedButtons = 5;

// The table state's scratch area: keeps what fits and remembers that something did not.
class ScratchOutputStream : public Qo::OutputStream {
public:
    explicit ScratchOutputStream(int capacity) : m_Data(new unsigned char[capacity]), m_Capacity(capacity) {}
    ~ScratchOutputStream() override { delete[] m_Data; }
    ScratchOutputStream(const ScratchOutputStream&) = delete;
    ScratchOutputStream& operator=(const ScratchOutputStream&) = delete;

    void close() override {}
    int writeRaw(const void* data, int n) override {
        writeSafe(data, n);
        return n;
    }
    void writeSafe(const void* data, int n) override {
        if (n <= 0)
            return;
        if (n > m_Capacity - m_Count) {
            m_Overflow = true;
            return;
        }
        memcpy(m_Data + m_Count, data, size_t(n));
        m_Count += n;
    }
    using Qo::OutputStream::writeSafe;
    int position() override { return m_Count; }

    const unsigned char* data() const { return m_Data; }
    int count() const { return m_Count; }
    bool overflow() const { return m_Overflow; }

private:
    unsigned char* m_Data;
    int m_Capacity;
    int m_Count = 0;
    bool m_Overflow = false;
};

// A handler over the rest of the caller's area, so that its failure flag tells about this
// record alone; Commit moves the caller's position past what was used.
class RestOfArea {
public:
    explicit RestOfArea(DataBufferIOHandler& outer)
        : m_Outer(outer), handler(outer.GetData() + (outer.GetBytesLeft() ? outer.GetPosition() : 0),
                                  int(outer.GetBytesLeft())) {
        handler.SetByteOrder(outer.GetByteOrder());
    }
    void Commit() { m_Outer.SetPosition(m_Outer.GetPosition() + handler.GetPosition()); }

private:
    DataBufferIOHandler& m_Outer;

public:
    DataBufferIOHandler handler;
};

void WriteRawFloat(DataBufferIOHandler& out, float value) {
    out.WriteBytes(&value, 4);
}
float ReadRawFloat(DataBufferIOHandler& in) {
    float value = 0.0f;
    if (in.ReadBytes(&value, 4) != 4)
        in.SetFailed();
    return value;
}

// Skips a length-byte string; false when it does not fit.
bool SkipString(DataBufferIOHandler& in) {
    const unsigned n = in.se_read<uint8_t>();
    if (in.HasFailed() || n > in.GetBytesLeft())
        return false;
    in.SetPosition(in.GetPosition() + n);
    return true;
}

GLStr ReadString(DataBufferIOHandler& in) {
    unsigned length = 0;
    char* text = in.Read_str(length);
    GLStr result;
    if (text)
        result.Set(text, length);
    delete[] text;
    return result;
}

void LogRefused(const char* why) {
    if (log_table.isEnabled(Qo::LogLevel_WARNING))
        log_table.log_(Qo::LogLevel_WARNING, "Stored table refused: %n", Qo::PureString(why));
}

// The generators a running table draws from: the physics scene's, the engine's, the
// process-wide good one, and each flipper body's own.
struct Generators {
    uint32_t scene = 0;
    uint32_t engine[4] = {};
    uint32_t good[4] = {};
    Qo::DynamicArray<uint32_t> arms;
};

void CollectArms(PlayTable* table, Qo::DynamicArray<Physics::Arm*>& arms) {
    if (!table)
        return;
    for (Physics::ResponsiveRigidBody* body : table->physicsScene.responsiveBodies)
        if (auto* arm = dynamic_cast<Physics::Arm*>(body))
            arms.add(arm);
}

void WriteGenerators(DataBufferIOHandler& out, PlayTable* table, Qo::GoodRandom& engine) {
    Qo::DynamicArray<Physics::Arm*> arms;
    CollectArms(table, arms);
    out.se_write<uint32_t>(GLConstants::storedGeneratorsTag);
    out.se_write<uint32_t>(table ? table->physicsScene.random.state : 0);
    for (const Qo::GoodRandom* r : {&engine, &Qo::goodRandom}) {
        out.se_write<uint32_t>(r->z1);
        out.se_write<uint32_t>(r->z2);
        out.se_write<uint32_t>(r->z3);
        out.se_write<uint32_t>(r->z4);
    }
    out.se_write<uint32_t>(uint32_t(arms.getCount()));
    for (Physics::Arm* arm : arms)
        out.se_write<uint32_t>(arm->randomState);
}

bool AtOrAboveMinimums(const uint32_t (&words)[4]) {
    for (int i = 0; i < 4; ++i)
        if (words[i] < GLConstants::goodRandomMinimums[i])
            return false;
    return true;
}

enum class GeneratorField { absent, read, bad };

// Reads the generator field when the record has one; the position stays where it was when
// the tag is missing. A cut field, a flipper count that is not the table's or good-generator
// words below their minimums make it bad.
GeneratorField ReadGenerators(DataBufferIOHandler& in, PlayTable* table, Generators& g) {
    const unsigned at = in.GetPosition();
    if (in.GetBytesLeft() < 4 || in.se_read<uint32_t>() != GLConstants::storedGeneratorsTag) {
        in.SetPosition(at);
        return GeneratorField::absent;
    }
    g.scene = in.se_read<uint32_t>();
    for (uint32_t& word : g.engine)
        word = in.se_read<uint32_t>();
    for (uint32_t& word : g.good)
        word = in.se_read<uint32_t>();
    const uint32_t count = in.se_read<uint32_t>();
    Qo::DynamicArray<Physics::Arm*> arms;
    CollectArms(table, arms);
    if (in.HasFailed() || count != uint32_t(arms.getCount()) || !AtOrAboveMinimums(g.engine) ||
        !AtOrAboveMinimums(g.good))
        return GeneratorField::bad;
    for (uint32_t i = 0; i < count; ++i)
        g.arms.add(in.se_read<uint32_t>());
    return in.HasFailed() ? GeneratorField::bad : GeneratorField::read;
}

void ApplyGenerators(const Generators& g, PlayTable* table, Qo::GoodRandom& engine) {
    Qo::DynamicArray<Physics::Arm*> arms;
    CollectArms(table, arms);
    if (table)
        table->physicsScene.random.state = g.scene;
    engine.z1 = g.engine[0], engine.z2 = g.engine[1], engine.z3 = g.engine[2], engine.z4 = g.engine[3];
    Qo::goodRandom.z1 = g.good[0], Qo::goodRandom.z2 = g.good[1], Qo::goodRandom.z3 = g.good[2],
    Qo::goodRandom.z4 = g.good[3];
    for (int i = 0; i < arms.getCount(); ++i)
        arms[i]->randomState = g.arms[i];
}

} // namespace

bool GLTable::GetStoredState(DataBufferIOHandler& out, bool withHash) {
    ScratchOutputStream scratch(scratchSize);
    DumpState();
    SetSaveVersion(GLConstants::saveVersion);

    RestOfArea area(out);
    DataBufferIOHandler& h = area.handler;
    if (withHash)
        GetSaveGameHash(GLConstants::saveVersion).Write(h);
    h.se_write<uint32_t>(GLConstants::saveVersion);
    h.se_write<uint8_t>(uint8_t(m_TableInfo ? m_TableInfo->gfxVersion : 0));
    if (m_Table)
        m_Table->getState(scratch);
    h.se_write<uint32_t>(uint32_t(scratch.count()));
    h.WriteBytes(scratch.data(), unsigned(scratch.count()));
    WriteRawFloat(h, GetTime());
    if (auto* balls = dynamic_cast<BallManagerStoredStateService*>(m_Services.ballManager))
        balls->GetStoredState(h);
    h.se_write<int8_t>(int8_t(m_MultiplayerFlag));
    h.se_write<uint8_t>(uint8_t(m_PlayerCount));
    h.se_write<uint8_t>(uint8_t(osbCount));
    for (const OSBState& b : m_OSB) {
        const uint8_t bits = uint8_t((b.state ? 0x80 : 0) | (b.enabled ? 0x40 : 0) | (b.position & 0x3F));
        h.se_write<uint8_t>(bits);
        h.Write_str(b.texture);
        h.Write_str(b.disabledTexture);
    }
    m_Tweaks.Save(h);
    m_Statistics.Save(h);
    WriteRawFloat(h, m_GameBeginTime);
    WriteGenerators(h, m_Table, GetRandom());
    if (m_Services.stickBarrier)
        m_Services.stickBarrier->SaveWatch(h);
    area.Commit();
    if (scratch.overflow() || h.HasFailed()) {
        LogRefused(scratch.overflow() ? "the table state does not fit its scratch area"
                                      : "the record does not fit the buffer");
        return false;
    }
    return true;
}

bool GLTable::SetStoredState(DataBufferIOHandler& in, bool withHash) {
    using namespace GLConstants;
    // Everything that can refuse the record is checked before the running game is touched.
    RestOfArea area(in);
    DataBufferIOHandler& h = area.handler;
    GLHash stored;
    if (withHash)
        stored.Read(h);
    const uint32_t version = h.se_read<uint32_t>();
    const uint8_t gfx = h.se_read<uint8_t>();
    const uint32_t length = h.se_read<uint32_t>();
    if (h.HasFailed()) {
        LogRefused("the record is cut");
        return false;
    }
    if (version > saveVersion) {
        LogRefused("a newer save version");
        return false;
    }
    // At every version: an older record with another layout's hash would load its objects'
    // bytes into the wrong objects.
    if (withHash) {
        const GLHash own = GetSaveGameHash(version);
        if (GLHash::Compare(own, stored) != 0) {
            LogRefused("another logic layout");
            return false;
        }
    }
    if (gfx != uint8_t(m_TableInfo ? m_TableInfo->gfxVersion : 0)) {
        LogRefused("another graphics version");
        return false;
    }
    if (length > h.GetBytesLeft()) {
        LogRefused("the table state is longer than the record");
        return false;
    }
    const unsigned tableStateAt = h.GetPosition();
    h.SetPosition(tableStateAt + length);
    ReadRawFloat(h);
    Generators generators;
    GeneratorField generatorField = GeneratorField::absent;
    auto* balls = dynamic_cast<BallManagerStoredStateService*>(m_Services.ballManager);
    // The players' record is laid out by the record's version.
    const unsigned runningVersion = GetSaveVersion();
    SetSaveVersion(version);
    const bool playersRead = !balls || balls->SkipStoredState(h);
    SetSaveVersion(runningVersion);
    if (!playersRead) {
        LogRefused("the ball manager's record is bad");
        return false;
    }
    const int8_t multiplayer = h.se_read<int8_t>();
    const uint8_t players = h.se_read<uint8_t>();
    if (h.HasFailed()) {
        LogRefused("the record is cut");
        return false;
    }
    if (multiplayer < -1 || multiplayer > 1 || players > 4) {
        LogRefused("bad modes");
        return false;
    }

    Reset();
    DelayedCallBase::ResetDelayedCalls(this);
    SetSaveVersion(version);
    h.SetPosition(tableStateAt);
    bool ok = true;
    if (m_Table) {
        Qo::MemoryInputStream state(h.GetData() + tableStateAt, int(length));
        ok = m_Table->loadState(state, int(version));
    }
    h.SetPosition(tableStateAt + length);
    if (ok) {
        SetTime(ReadRawFloat(h));
        if (balls)
            ok = balls->SetStoredState(h);
    }
    if (ok) {
        m_MultiplayerFlag = h.se_read<int8_t>();
        m_PlayerCount = h.se_read<uint8_t>();
        const int count =
            savedWith(int(version), tableSaveStateButtonCount) ? h.se_read<uint8_t>() : storedButtons;
        for (int i = 0; i < count && ok; ++i) {
            const uint8_t bits = h.se_read<uint8_t>();
            if (i >= osbCount) {
                // Entries past the table's buttons are read and dropped.
                ok = SkipString(h) && SkipString(h);
                continue;
            }
            const GLStr texture = ReadString(h);
            const GLStr disabled = ReadString(h);
            SetOSBState(i, (bits & 0x80) != 0, (bits & 0x40) != 0, bits & 0x3F, texture, disabled);
        }
        for (int i = count; i < osbCount; ++i)
            SetOSBState(i, false, false, 0, GLStr(), GLStr());
        m_Tweaks.Load(h, int(version));
        m_Statistics.Load(h, int(version));
        if (savedWith(int(version), tableSaveStateGameBegin))
            m_GameBeginTime = ReadRawFloat(h);
        ok = ok && !h.HasFailed();
        if (ok) {
            generatorField = ReadGenerators(h, m_Table, generators);
            ok = generatorField != GeneratorField::bad;
        }
        // The barrier's watch, when the record has one: a field of another ball count or cut
        // short refuses the record.
        const unsigned watchAt = h.GetPosition();
        if (ok && h.GetBytesLeft() >= 4 && h.se_read<uint32_t>() == storedBarrierWatchTag) {
            h.SetPosition(watchAt);
            ok = !m_Services.stickBarrier || m_Services.stickBarrier->LoadWatch(h);
        } else {
            h.SetPosition(watchAt);
        }
    }
    if (!ok) {
        LogRefused("the record breaks off or its table state does not load");
        Reset();
        return false;
    }
    area.Commit();

    m_Started = true;
    OperatorMenuFactorySettingsWarning();
    if (m_Services.dotMatrix)
        m_Services.dotMatrix->DisplayInterfaces();
    SetArcadeFXs(m_ArcadeFXFlags);
    gameType = m_PlayerCount > 1 ? m_PlayerCount : m_MultiplayerFlag;
    // Last, so that nothing of the restore draws from the restored generators.
    if (generatorField == GeneratorField::read)
        ApplyGenerators(generators, m_Table, GetRandom());
    return true;
}
