/*
 * Moves profile images between memory and disk, for the main profile through two frame-driven
 * processes and for a per-user copy through a service. The processes and the service share two
 * file helpers, one reading a whole file and one writing it through the safe-save path. The load
 * process hands over raw bytes and leaves judging them to its consumer, while the save process
 * writes a finished image it was given. The per-user handler builds and checks its own images,
 * with an 8-byte header of length and CRC before the section records. It has to load once before
 * it will save.
 */
#include "App/UserProfileProcesses.h"

#include "PlatformLib/LinuxPlatform.h"
#include "PlatformLib/SaveFileJob.h"
#include "PlatformLib/ShellServices.h"
#include "Qo/Hash.h"
#include "ZIvozo/Common/Core/DataBufferIOHandler.h"

#include <errno.h>
#include <string.h>

using PlatformLib::PPtr;
using PlatformLib::RCOReference;

namespace {
// Before the processes below (see MakeBufferPoolFirst).
[[maybe_unused]] const bool bufferPoolFirst = MakeBufferPoolFirst();
} // namespace

PPtr<cVudavivLoadProfileProcess> gLoadProcess;
PPtr<cVudavivSaveProfileProcess> gSaveProcess;

namespace {

const int kHeader = 8;

// The file's bytes, or none (error -1) when it is missing, empty or cannot be read.
RCOReference<PlatformLib::DataBuffer> readWholeFile(const Qo::PureString& name) {
    // With an empty folder the name would be just "/profile.dat", a path in the file system's
    // root, so the folder is tested before the name is used.
    if (getDocumentPath().isEmpty())
        return RCOReference<PlatformLib::DataBuffer>();
    const PlatformLib::FileInfo info(name);
    if (info.kind != 1 || info.size < 1)
        return RCOReference<PlatformLib::DataBuffer>();
    return PlatformLib::LoadFileJob::LoadData(name, PlatformLib::SecurityNone, false, nullptr);
}

// Writes the bytes as they are through the safe-save path, making the document folder
// first; false when there is no document folder or the write failed, with the system's reason
// (an errno value) in `reason` when given.
bool writeWholeFile(const Qo::PureString& name, const RCOReference<PlatformLib::DataBuffer>& bytes,
                    int* reason = nullptr) {
    int fault = 0;
    const Qo::String folder = getDocumentPath();
    if (folder.isEmpty() || !bytes) {
        fault = ENOENT;
    } else {
        char native[4096];
        // The strict comparison leaves room for the terminator: 4095 bytes fit, 4096 do not. A
        // longer path skips folder creation and still goes on to the save.
        if (folder.getLength() < int(sizeof native)) {
            memcpy(native, folder.getText(), size_t(folder.getLength()));
            native[folder.getLength()] = 0;
            if (!PlatformLib::Linux::MakeFolders(native))
                fault = PlatformLib::Linux::FolderFault(native);
        }
        if (fault == 0) {
            // Cleared so that a value left by an earlier call is not reported as this save's
            // reason. EIO stands in when the save fails without setting errno.
            errno = 0;
            PlatformLib::eFileErrorCodes error = PlatformLib::FileErrorNone;
            PlatformLib::SaveFileJob::SaveData(name, bytes, PlatformLib::SecurityNone, &error);
            if (error != PlatformLib::FileErrorNone)
                fault = errno != 0 ? errno : EIO;
        }
    }
    // Stored on success too, as 0, which clears the reason kept from an earlier failure.
    if (reason)
        *reason = fault;
    return fault == 0;
}

} // namespace

Qo::String getProfileName() {
    Qo::String name(getDocumentPath());
    name += Qo::PureString("/profile.dat");
    return name;
}

// A too short image gives n = 0; otherwise n holds the stored length even when the check fails.
bool ProfileImageHeaderValid(const unsigned char* image, int length, uint32_t& n) {
    n = 0;
    if (length < kHeader)
        return false;
    DataBufferIOHandler reader(const_cast<unsigned char*>(image), length);
    n = reader.se_read<uint32_t>();
    const uint32_t crc = reader.se_read<uint32_t>();
    // The length test comes first so that the CRC never runs past the image. A 108-byte image
    // allows n up to 100; a stored 0xFFFFFFFF is rejected because the comparison is unsigned.
    // Bytes after the payload are tolerated.
    return n <= uint32_t(length - kHeader) && Qo::crc32(image + kHeader, int(n)) == crc;
}

// ---- Load process ----------------------------------------------------------------------------

cVudavivLoadProfileProcess::cVudavivLoadProfileProcess() : Process("cVudavivLoadProfileProcess", true) {}

PPtr<cVudavivLoadProfileProcess> cVudavivLoadProfileProcess::Create() {
    return PPtr<cVudavivLoadProfileProcess>(new cDefaultLoadProfileProcess());
}

bool cDefaultLoadProfileProcess::OnWork(double) {
    if (m_step < 4) {
        ++m_step;
        return false;
    }
    // The process ends whether or not the read worked; only the error tells the two apart.
    m_data = readWholeFile(getProfileName());
    if (!m_data)
        SetError(-1);
    return true;
}

// ---- Save process ----------------------------------------------------------------------------

cVudavivSaveProfileProcess::cVudavivSaveProfileProcess(const RCOReference<PlatformLib::DataBuffer>& buffer)
    : Process("cVudavivSaveProfileProcess", true), m_buffer(buffer) {}

PPtr<cVudavivSaveProfileProcess>
cVudavivSaveProfileProcess::Create(const RCOReference<PlatformLib::DataBuffer>& buffer, bool) {
    return PPtr<cVudavivSaveProfileProcess>(new cDefaultSaveProfileProcess(buffer));
}

bool cVudavivSaveProfileProcess::WriteNow() {
    // Set before the attempt, so HasWritten() is also true after a failed write; the return value
    // and GetFailureReason() tell the outcome.
    m_written = true;
    return writeWholeFile(getProfileName(), m_buffer, &m_failure);
}

bool cDefaultSaveProfileProcess::OnWork(double) {
    if (!m_step) {
        m_step = true;
        return false;
    }
    if (!WriteNow())
        SetError(kSaveProfileErrorWrite);
    return true;
}

// ---- Per-user handler ------------------------------------------------------------------------

cUserProfileHandler::cUserProfileHandler()
    : Service("UserProfileHandler", true), m_userId(kNoUser), m_request(RequestNone), m_tables(0, 3),
      m_arcadeFX(3, 1), m_sfx(4, 1), m_tableHUD(7, 1), m_control(8, 5), m_valid(false) {
    // The order of these calls sets the order of the records. The table is given the addresses of
    // members, so it depends on this handler staying in place.
    m_sectionTable.Add(&m_tables);
    m_sectionTable.Add(&m_arcadeFX);
    m_sectionTable.Add(&m_sfx);
    m_sectionTable.Add(&m_tableHUD);
    m_sectionTable.Add(&m_control);
}

cUserProfileHandler::~cUserProfileHandler() {}

bool cUserProfileHandler::OnWork(double) {
    if (m_request == RequestSave) {
        // Cleared before the work, so a request made meanwhile, for example by a loadedEvent
        // listener calling Save(), survives until the next call. There is one slot: a later Save()
        // replaces a waiting load.
        m_request = RequestNone;
        SaveUserProfile();
    } else if (m_request == RequestLoad) {
        m_request = RequestNone;
        LoadUserProfile();
    }
    return false;
}

void cUserProfileHandler::ResetAll() {
    m_sectionTable.ResetAll();
    m_tables.SetDefaultLocalHighscores();
}

Qo::String cUserProfileHandler::GetProfileName() const {
    Qo::String name;
    const Qo::String folder = getDocumentPath();
    name.format("%n/profile_%n.dat", folder, (unsigned long long)m_userId);
    return name;
}

RCOReference<PlatformLib::DataBuffer> cUserProfileHandler::SaveUserProfile() {
    // m_valid is set only by LoadUserProfile(), so a save requested before the first load cannot
    // overwrite the user's file with defaults.
    if (m_userId == kNoUser || !m_valid || m_sectionTable.Count() == 0)
        return RCOReference<PlatformLib::DataBuffer>();
    bool changed = false;
    const int length = m_sectionTable.GetRecordsSize(changed);
    if (!changed)
        return RCOReference<PlatformLib::DataBuffer>();
    RCOReference<PlatformLib::DataBuffer> image(new PlatformLib::DataBuffer(length + kHeader, true));
    unsigned char* bytes = reinterpret_cast<unsigned char*>(image->GetData());
    // Records go in before the header because the CRC covers them. With 100 bytes of records the
    // image has 108 bytes, and the CRC is taken over bytes 8 to 107.
    DataBufferIOHandler records(bytes + kHeader, length);
    m_sectionTable.SaveRecords(records);
    DataBufferIOHandler header(bytes, kHeader);
    header.se_write<uint32_t>(uint32_t(length));
    header.se_write<uint32_t>(Qo::crc32(bytes + kHeader, length));
    if (!writeWholeFile(GetProfileName(), image))
        return RCOReference<PlatformLib::DataBuffer>();
    return image;
}

bool cUserProfileHandler::ReadImage(const unsigned char* bytes, int length) {
    uint32_t n = 0;
    // Checked before any section is touched, so a rejected image leaves the current values alone.
    if (!ProfileImageHeaderValid(bytes, length, n))
        return false;
    DataBufferIOHandler reader(const_cast<unsigned char*>(bytes), length);
    reader.SetPosition(kHeader);
    m_sectionTable.ReadRecords(reader);
    return true;
}

RCOReference<PlatformLib::DataBuffer> cUserProfileHandler::LoadUserProfile() {
    // Defaults come first, so a missing or damaged file leaves the sections at them. The handler
    // still becomes valid in that case, which lets a later save create the file, but loadedEvent
    // fires only after a good read.
    ResetAll();
    RCOReference<PlatformLib::DataBuffer> file = readWholeFile(GetProfileName());
    m_valid = true;
    if (!file || !ReadImage(reinterpret_cast<const unsigned char*>(file->GetData()), file->GetLength()))
        return RCOReference<PlatformLib::DataBuffer>();
    loadedEvent.Trigger();
    return file;
}
