#pragma once

// Removing a downloaded table: a confirmation box, then a platform step that removes the
// package file, then a rescan of the table list. Only an installed table that is not free is
// offered (for a base table: its active skin's entry). The file removed is the examined entry's
// own package, and only a regular file directly in the Library folder with a checked name;
// anything else is refused and logged, and the list is still rescanned.

#include "KEL_GUI/MsgBox/GUIMsgBoxProcess.h"
#include "PlatformLib/Process.h"

#include "Qo/String.h"

#include <stdint.h>

class cDeleteTableProcess : public PlatformLib::Process {
public:
    // Registered; runs from the next tick. The caller does not wait for it.
    explicit cDeleteTableProcess(int tableID);

    bool OnWork(double dt) override;
    void OnStopped() override { CloseBoxes(); }
    void OnCanceled() override { CloseBoxes(); }

    int32_t m_TableID;
    int32_t m_State = 0;
    PlatformLib::RCOReference<cGUIMsgBoxProcess> m_ConfirmBox;
    PlatformLib::RCOReference<cGUIWaitMsgBoxProcess> m_WaitBox;
    // The package's file name in the Library folder; empty when none may be removed.
    Qo::String m_PackageFileName;

private:
    void CloseBoxes();
};

// The platform step: one tick that removes the named package from the Library folder.
class cDeleteTableInternalProcess : public PlatformLib::Process {
public:
    static PlatformLib::RCOReference<PlatformLib::Process> Create(int tableID,
                                                                  const Qo::PureString& fileName);

    bool OnWork(double dt) override;

    int32_t m_TableID;
    Qo::String m_FileName;

private:
    cDeleteTableInternalProcess(int tableID, const Qo::PureString& fileName);
};

// A file name taken from outside data: 1 to 128 bytes, no "..", "/", "\", NUL or control
// characters.
bool IsSafePackageFileName(const Qo::PureString& name);
