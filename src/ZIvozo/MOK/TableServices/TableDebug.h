#pragma once

// The table logic's direct controls of its host: a scripted nudge of the playfield, keys that
// fire signals when the host presses them, and the development controls (operator menu,
// pause, god mode, time scale, a restorable snapshot of the table's state). God mode, the
// time scale and restoring a snapshot pass the host's debug gate; the debug keys are pressed
// only by the host's gated debug-key step.

#include "ZIvozo/Common/Core/DataBufferIOHandler.h"
#include "ZIvozo/Common/Core/GLBase.h"
#include "ZIvozo/Common/Core/GLProcessable.h"
#include "ZIvozo/MOK/MOKServices.h"

class GLTable;

class TableNudgeInterface : public GLTarget {
    GL_DECLARE_TARGET(TableNudgeInterface)
public:
    void SetX(const float& v) { X = v; }
    const float& GetX() const { return X; }
    void SetY(const float& v) { Y = v; }
    const float& GetY() const { return Y; }
    void OnsetX(const float& v) { X = v; }
    void OnsetY(const float& v) { Y = v; }
    // A non-finite component (from a logic file) nudges nothing.
    void Onnudge();

    float X = 0.5f;
    float Y = 0.5f;
};

class DebugKeys : public GLProcessableTarget<1>, public DebugKeyService {
    GL_DECLARE_TARGET(DebugKeys)
public:
    GL_SIGNAL_INDEX(pressed)
    GL_SIGNAL_INDEX(released)

    void Initialize() override;
    void Reset() override { ResetProcess(); }
    // Only while the object is active as a processable.
    void Press() override;

    void SetKey(const GLStr& v) { Key = v; }
    const GLStr& GetKey() const { return Key; }
    void Setxbox36_key_sequence_ABXYUDLR(const GLStr& v) { xbox36_key_sequence_ABXYUDLR = v; }
    const GLStr& Getxbox36_key_sequence_ABXYUDLR() const { return xbox36_key_sequence_ABXYUDLR; }

    GLStr Key;
    GLStr xbox36_key_sequence_ABXYUDLR;
};

class TableDebugInterface : public GLTarget {
    GL_DECLARE_TARGET(TableDebugInterface)
public:
    static constexpr unsigned snapshotSize = 1048576;

    GL_SIGNAL_INDEX(GOD_SaveTheBall)
    GL_SIGNAL_INDEX(GOD_NotSaveTheBall)

    ~TableDebugInterface() override;
    void Initialize() override;

    void Ondump() {}
    void Onom();
    void OnsetPause(const bool& on);
    void OnsetGodMode(const bool& on);
    void OnpauseToggle();
    void OntoggleGodMode();
    // Finite values of 0 or more only.
    void OnsetSpeed(const float& scale);
    // Keeps the new snapshot only when the whole state fitted; the previous one otherwise.
    void OndebugSave();
    void OndebugLoad();
    void OnOMG(const long long&) {}
    void OnreloadGL() {}
    void OnreloadGL_and_LoadLastSave() {}

    // The current snapshot; null before the first successful debugSave.
    DataBuffer* GetSnapshot() const { return m_Snapshot.Get(); }

private:
    PlatformLib::RCOReference<DataBuffer> m_Snapshot;
    GLTable* m_Table = nullptr;
};
