/*
 * Turns slots fired by the table logic into calls on the GLTable that runs it, and host key
 * presses back into signals. Each class finds the host by casting its engine pointer, so under
 * another kind of engine the controls quietly do nothing. DebugKeys registers itself with the host
 * during Initialize and is later called back through Press. TableDebugInterface looks the host up
 * once and holds one state snapshot in memory between debugSave and debugLoad.
 */
#include "ZIvozo/MOK/TableServices/TableDebug.h"

#include "Table/TableLog.h"
#include "ZIvozo/Common/Core/GLEngine.h"
#include "ZIvozo/Common/Core/GLPropertyValueProvider.h"
#include "ZIvozo/MOK/GLTable.h"

#include <cmath>

// ---- TableNudgeInterface ----------------------------------------------------------------------

GL_IMPLEMENT_TARGET(TableNudgeInterface)

void TableNudgeInterface::SetupTargetDesc(GLTargetDesc& desc, bool* registered) {
    desc.SetupFrom(*GLTarget::GetDescStatic(), registered, "TableNudgeInterface",
                   &TableNudgeInterface::Create, false);
    // Both defaults match the 0.5 member initialisers in the header and must change with them.
    static GLFloatPVP x(0.5f);
    static GLFloatPVP y(0.5f);
    desc.AddProperty<&TableNudgeInterface::SetX, &TableNudgeInterface::GetX>("X", &x, 2);
    desc.AddProperty<&TableNudgeInterface::SetY, &TableNudgeInterface::GetY>("Y", &y, 2);
    desc.AddSlot<&TableNudgeInterface::OnsetX>("setX");
    desc.AddSlot<&TableNudgeInterface::OnsetY>("setY");
    desc.AddSlot<&TableNudgeInterface::Onnudge>("nudge");
    GLTarget::RegisterTarget(&desc);
}

void TableNudgeInterface::Onnudge() {
    if (!std::isfinite(X) || !std::isfinite(Y))
        return;
    // X and Y are not cleared afterwards, so a repeated trigger sends the same pair again until
    // setX or setY changes it.
    if (GLTable* table = dynamic_cast<GLTable*>(engine))
        table->Nudge(X, Y);
}

// ---- DebugKeys -------------------------------------------------------------------------------------

GL_IMPLEMENT_TARGET(DebugKeys)

void DebugKeys::SetupTargetDesc(GLTargetDesc& desc, bool* registered) {
    desc.SetupFrom(*GLTarget::GetDescStatic(), registered, "DebugKeys", &DebugKeys::Create, false);
    AddProcessMembers<DebugKeys>(desc);
    static GLStringPVP key;
    static GLStringPVP sequence;
    desc.AddProperty<&DebugKeys::SetKey, &DebugKeys::GetKey>("Key", &key, 0);
    desc.AddProperty<&DebugKeys::Setxbox36_key_sequence_ABXYUDLR,
                     &DebugKeys::Getxbox36_key_sequence_ABXYUDLR>("xbox36_key_sequence_ABXYUDLR", &sequence,
                                                                  0);
    desc.AddSignal("pressed", "void", SignalpressedIndex());
    desc.AddSignal("released", "void", SignalreleasedIndex());
    GLTarget::RegisterTarget(&desc);
}

void DebugKeys::Initialize() {
    GLProcessableBase::RegisterProcessable();
    if (Key.GetLength() > 0) {
        // An owned copy: the text may be shared with the logic file.
        GLStr upper;
        upper.Set(Key.GetText(), unsigned(Key.GetLength()));
        char* text = const_cast<char*>(upper.GetText());
        // Only the ASCII letters a to z are changed, so "a1" becomes "A1" and the bytes of
        // non-ASCII characters pass through untouched.
        for (int i = 0; i < upper.GetLength(); ++i)
            if (text[i] >= 'a' && text[i] <= 'z')
                text[i] = char(text[i] - 'a' + 'A');
        Key = upper;
    }
    GLTable* table = dynamic_cast<GLTable*>(engine);
    if (!table)
        return;
    // The button sequence is registered whatever it holds, while Key is registered below only if
    // it starts with a digit or a space: "7" is, "G" is not.
    table->RegisterDebugKey(this, this, xbox36_key_sequence_ABXYUDLR);
    if (Key.GetLength() > 0) {
        const char first = Key.GetText()[0];
        if ((first >= '0' && first <= '9') || first == ' ')
            table->RegisterDebugKey(this, this, Key);
    }
}

void DebugKeys::Press() {
    if (!IsQueued())
        return;
    // Both signals leave in the same call, pressed first, so the logic sees a complete key stroke
    // and never a held key.
    EmitSignal(SignalpressedIndex());
    EmitSignal(SignalreleasedIndex());
}

// ---- TableDebugInterface -------------------------------------------------------------------------

GL_IMPLEMENT_TARGET(TableDebugInterface)

void TableDebugInterface::SetupTargetDesc(GLTargetDesc& desc, bool* registered) {
    desc.SetupFrom(*GLTarget::GetDescStatic(), registered, "TableDebugInterface",
                   &TableDebugInterface::Create, false);
    desc.AddSlot<&TableDebugInterface::Ondump>("dump");
    desc.AddSlot<&TableDebugInterface::Onom>("om");
    desc.AddSlot<&TableDebugInterface::OnsetPause>("setPause");
    desc.AddSlot<&TableDebugInterface::OnsetGodMode>("setGodMode");
    desc.AddSlot<&TableDebugInterface::OnpauseToggle>("pauseToggle");
    desc.AddSlot<&TableDebugInterface::OntoggleGodMode>("toggleGodMode");
    desc.AddSlot<&TableDebugInterface::OnsetSpeed>("setSpeed");
    desc.AddSlot<&TableDebugInterface::OndebugSave>("debugSave");
    desc.AddSlot<&TableDebugInterface::OndebugLoad>("debugLoad");
    desc.AddSlot<&TableDebugInterface::OnOMG>("OMG");
    desc.AddSlot<&TableDebugInterface::OnreloadGL>("reloadGL");
    desc.AddSlot<&TableDebugInterface::OnreloadGL_and_LoadLastSave>("reloadGL_and_LoadLastSave");
    desc.AddSignal("GOD_SaveTheBall", "Qo::s64", SignalGOD_SaveTheBallIndex());
    desc.AddSignal("GOD_NotSaveTheBall", "Qo::s64", SignalGOD_NotSaveTheBallIndex());
    GLTarget::RegisterTarget(&desc);
}

TableDebugInterface::~TableDebugInterface() {
    m_Snapshot = nullptr;
}

void TableDebugInterface::Initialize() {
    // Null when the engine is not a GLTable. Since m_Table also starts as null, a slot fired
    // before this call does nothing.
    m_Table = dynamic_cast<GLTable*>(engine);
}

void TableDebugInterface::Onom() {
    if (m_Table)
        m_Table->StartOpMenu();
}

void TableDebugInterface::OnsetPause(const bool& on) {
    if (m_Table)
        m_Table->SetDebugPause(on);
}

void TableDebugInterface::OnsetGodMode(const bool& on) {
    if (m_Table)
        m_Table->SetGodMode(on);
}

void TableDebugInterface::OnpauseToggle() {
    if (!m_Table)
        return;
    // Read before the change, because the old value decides both the new pause state and whether
    // to dump. The state is dumped on entering the pause and not on leaving it.
    const bool wasPaused = m_Table->GetDebugPause();
    m_Table->SetDebugPause(!wasPaused);
    if (!wasPaused)
        m_Table->DumpState();
}

void TableDebugInterface::OntoggleGodMode() {
    // The current mode is asked of the table instead of being remembered here, so the toggle stays
    // right when the mode was changed by another route.
    if (m_Table)
        m_Table->SetGodMode(!m_Table->GetGodMode());
}

void TableDebugInterface::OnsetSpeed(const float& scale) {
    if (!m_Table)
        return;
    // The finite test is needed beside the comparison, because NaN < 0 is false and NaN would
    // pass. A scale of 0 is accepted; a refused value leaves the present scale in force.
    if (!std::isfinite(scale) || scale < 0) {
        if (log_table.isEnabled(Qo::LogLevel_WARNING))
            log_table.log_(Qo::LogLevel_WARNING, "Table logic: time scale %n refused", Qo::ffloat(scale));
        return;
    }
    m_Table->SetTimeScale(scale);
}

void TableDebugInterface::OndebugSave() {
    if (!m_Table)
        return;
    // Written into a fresh buffer of 1048576 bytes, not over the held one, so a state that does
    // not fit cannot damage the earlier snapshot.
    PlatformLib::RCOReference<DataBuffer> buffer(new DataBuffer(snapshotSize));
    DataBufferIOHandler writer(buffer);
    if (!m_Table->GetStoredState(writer, true)) {
        if (log_table.isEnabled(Qo::LogLevel_WARNING))
            log_table.log_(Qo::LogLevel_WARNING,
                           "Table logic: debug snapshot not taken, the state does not fit %n bytes",
                           Qo::fu32(snapshotSize));
        return;
    }
    // Replacing the reference lets go of the previous snapshot; the new one is kept alive by
    // m_Snapshot after the local reference ends.
    m_Snapshot = buffer;
}

void TableDebugInterface::OndebugLoad() {
    if (!m_Table || !m_Snapshot.Get())
        return;
    // Checked before anything is read, so a refusal leaves the table as it was. Having no snapshot
    // returns earlier, without a message.
    if (!m_Table->DebugPowersAllowed()) {
        m_Table->LogDebugPowersRefused("debug load");
        return;
    }
    DataBufferIOHandler reader(m_Snapshot);
    // The result is kept for the log below, and the legal state is modified whether or not the
    // restore succeeded. The snapshot stays held, so it can be loaded again.
    const bool restored = m_Table->SetStoredState(reader, true);
    // After the restore, which may reset the table (and its legal state).
    m_Table->ModifyLegalState(1);
    if (!restored && log_table.isEnabled(Qo::LogLevel_WARNING))
        log_table.log_(Qo::LogLevel_WARNING, "Table logic: %n: the table refused the debug snapshot",
                       id.GetPureString());
}
