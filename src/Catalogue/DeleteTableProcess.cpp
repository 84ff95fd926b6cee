/*
 * Deletes an installed table's package in steps, one state per OnWork call. State 0 checks the
 * table and asks the player, state 1 waits for the answer and starts the removing process, state 2
 * rescans the table list and state 3 closes the boxes. The package name is fixed before the
 * question is shown and checked again just before the file is removed.
 */
#include "Catalogue/DeleteTableProcess.h"

#include "App/ShellSeams.h"
#include "App/TableInfo.h"
#include "App/TableInfoHolder.h"
#include "Catalogue/CatalogueLog.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Both codes must stay at zero or above, since a negative close event means the box is still open.
enum { kDeleteCode = 0, kNoCode = 1 };

// The file name of an installed package whose data path ("<folder>/<name>|") lies directly in
// the Library folder; empty otherwise.
Qo::String libraryPackageName(const cTableInfoBase& entry) {
    Qo::PureString path = entry.GetDataPath();
    int n = path.getLength();
    if (n > 0 && path.getText()[n - 1] == '|')
        --n;
    // "/lib/T1.pak|" loses its '|', the slash is found at 4, and the folder is "/lib" and the name
    // "T1.pak". Without a slash the folder is empty and can't match the library.
    int slash = n - 1;
    while (slash >= 0 && path.getText()[slash] != '/')
        --slash;
    const Qo::String library = Seams::current.platform->libraryPath();
    const Qo::PureString folder(path.getText(), slash > 0 ? slash : 0);
    const Qo::PureString name(path.getText() + slash + 1, n - slash - 1);
    // The empty library is refused first, as an empty folder would otherwise equal it. A package
    // in a subfolder fails the comparison.
    if (library.isEmpty() || !(folder == Qo::PureString(library)) || !IsSafePackageFileName(name))
        return Qo::String();
    return Qo::String(name);
}

} // namespace

bool IsSafePackageFileName(const Qo::PureString& name) {
    const int n = name.getLength();
    if (n < 1 || n > 128)
        return false;
    for (int i = 0; i < n; ++i) {
        // Unsigned, so that bytes from 0x80 up, as in UTF-8 names, aren't taken for negative
        // values below 0x20.
        const unsigned char c = (unsigned char)name.getText()[i];
        if (c < 0x20 || c == 0x7F || c == '/' || c == '\\')
            return false;
        if (c == '.' && i + 1 < n && name.getText()[i + 1] == '.')
            return false;
    }
    return true;
}

cDeleteTableProcess::cDeleteTableProcess(int tableID)
    : PlatformLib::Process(Qo::PureString("cDeleteTableProcess"), true), m_TableID(tableID) {}

// Reached on finish, stop and cancel, so either box may be absent; clearing the references makes a
// repeated call harmless.
void cDeleteTableProcess::CloseBoxes() {
    if (m_ConfirmBox.Get())
        m_ConfirmBox->Invalidate(true);
    if (m_WaitBox.Get())
        m_WaitBox->Invalidate(true);
    m_ConfirmBox = nullptr;
    m_WaitBox = nullptr;
}

bool cDeleteTableProcess::OnWork(double) {
    switch (m_State) {
    case 0: {
        Qo::SharedPointer<cTableInfoBase> entry = gTableInfoHolder.FindTableInfoPtrByContextID(m_TableID);
        // The skin may be null, so the entry is tested again below.
        if (entry.get() && entry->IsBaseTable())
            entry = entry->GetActiveSkin();
        if (!entry.get() || !entry->IsStartable() || entry->IsFreeTable())
            return true;
        // The examined entry's own package: for a base table its active skin's.
        m_PackageFileName = libraryPackageName(*entry);
        m_ConfirmBox = new cGUIMsgBoxProcess(Qo::PureString("AYS_DELETE_TABLE"), 2, 1, 0);
        m_ConfirmBox->AddFunction(Qo::PureString("DELETE_TABLE"), kDeleteCode, cGUIMsgBoxProcess::Callback());
        m_ConfirmBox->AddFunction(Qo::PureString("GUI_NO"), kNoCode, cGUIMsgBoxProcess::Callback());
        m_State = 1;
        return false;
    }
    case 1: {
        // A box that is gone counts as "no", so nothing is deleted without an explicit answer.
        const int answer = m_ConfirmBox.Get() ? m_ConfirmBox->GetCloseEvent() : kNoCode;
        if (answer < 0)
            return false;
        if (answer != kDeleteCode) {
            m_State = 3;
            return false;
        }
        m_WaitBox = new cGUIWaitMsgBoxProcess(Qo::PureString("PLEASEWAIT"), 1.0f, 0, 10, 0);
        m_WaitBox->SetCancelable(Qo::PureString("MBCANCEL"), cGUIWaitMsgBoxProcess::Callback());
        // Set before the wait, so that the next OnWork call goes on with the rescan.
        m_State = 2;
        WaitForProcess(cDeleteTableInternalProcess::Create(m_TableID, m_PackageFileName),
                       PlatformLib::eSubProcessFinishTask::TaskWork,
                       PlatformLib::eSubProcessFinishTask::TaskWork,
                       PlatformLib::eSubProcessFinishTask::TaskWork, PlatformLib::eProcessState::Finished);
        return false;
    }
    case 2:
        // The rescan follows a failed removal too, because the removing process reports no result.
        m_State = 3;
        refreshFsTableInfo();
        return false;
    // State 3, reached after a refusal as well as after the rescan.
    default:
        CloseBoxes();
        return true;
    }
}

cDeleteTableInternalProcess::cDeleteTableInternalProcess(int tableID, const Qo::PureString& fileName)
    : PlatformLib::Process(Qo::PureString("cDeleteTableInternalProcess"), true), m_TableID(tableID),
      m_FileName(fileName) {}

PlatformLib::RCOReference<PlatformLib::Process>
cDeleteTableInternalProcess::Create(int tableID, const Qo::PureString& fileName) {
    return PlatformLib::RCOReference<PlatformLib::Process>(
        new cDeleteTableInternalProcess(tableID, fileName));
}

bool cDeleteTableInternalProcess::OnWork(double) {
    const Qo::String library = Seams::current.platform->libraryPath();
    // An empty name, which is what libraryPackageName returns for a package it refuses, ends here
    // with a warning.
    if (library.isEmpty() || !IsSafePackageFileName(m_FileName)) {
        CatalogueLogWarning("catalogue: the package of table %n is not removed (no checked name)", m_TableID);
        return true;
    }
    Qo::String path = library;
    path += Qo::ConstString("/");
    path += m_FileName;
    Qo::StringZeroTerminator<256> name(path);
    struct stat file;
    // lstat examines a symbolic link itself instead of its target, so a link is no regular file
    // and stays. The order matters: unlink runs only once both tests have passed.
    if (::lstat(name.get(), &file) != 0 || !S_ISREG(file.st_mode) || ::unlink(name.get()) != 0)
        CatalogueLogWarning("catalogue: \"%n\" could not be removed", Qo::PureString(path));
    return true;
}
