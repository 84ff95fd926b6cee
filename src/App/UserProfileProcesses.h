#pragma once

// The processes that read and write the profile file for the user profile, and the per-user
// profile handler (a second copy of some sections for an online user, which nothing in this
// program makes valid).

#include "App/UserProfileSection.h"
#include "App/UserProfileSettingsSections.h"
#include "PlatformLib/DataBuffer.h"
#include "PlatformLib/Event.h"
#include "PlatformLib/Process.h"
#include "PlatformLib/Service.h"
#include "PlatformLib/Singleton.h"
#include "Qo/String.h"

#include <stdint.h>

// The document folder followed by "/profile.dat".
Qo::String getProfileName();

class cVudavivLoadProfileProcess : public PlatformLib::Process {
public:
    // The file-based load process, started.
    static PlatformLib::PPtr<cVudavivLoadProfileProcess> Create();
    // The bytes read, or none.
    PlatformLib::RCOReference<PlatformLib::DataBuffer> GetData() const { return m_data; }

protected:
    cVudavivLoadProfileProcess();

    PlatformLib::RCOReference<PlatformLib::DataBuffer> m_data;
};

// Reads the file on its fifth frame: a missing or empty file ends with error -1.
class cDefaultLoadProfileProcess : public cVudavivLoadProfileProcess {
public:
    bool OnWork(double dt) override;

private:
    int m_step = 0;
};

class cVudavivSaveProfileProcess : public PlatformLib::Process {
public:
    // The file-based save process for the image, started.
    static PlatformLib::PPtr<cVudavivSaveProfileProcess>
    Create(const PlatformLib::RCOReference<PlatformLib::DataBuffer>& buffer, bool unused = false);
    const PlatformLib::RCOReference<PlatformLib::DataBuffer>& GetBuffer() const { return m_buffer; }
    bool HasWritten() const { return m_written; }
    // Writes the image at once (the exit paths); false when the file could not be written.
    bool WriteNow();
    // Why the last write failed (an errno value; 0 after a write that went through).
    int GetFailureReason() const { return m_failure; }

protected:
    explicit cVudavivSaveProfileProcess(const PlatformLib::RCOReference<PlatformLib::DataBuffer>& buffer);

    PlatformLib::RCOReference<PlatformLib::DataBuffer> m_buffer;
    bool m_written = false;
    int m_failure = 0;
};

// Writes the image through the safe-save path on its second frame; a failed write ends the
// process with kSaveProfileErrorWrite.
class cDefaultSaveProfileProcess : public cVudavivSaveProfileProcess {
public:
    enum { kSaveProfileErrorWrite = 1 };

    explicit cDefaultSaveProfileProcess(const PlatformLib::RCOReference<PlatformLib::DataBuffer>& buffer)
        : cVudavivSaveProfileProcess(buffer) {}
    bool OnWork(double dt) override;

private:
    bool m_step = false;
};

// The profile's globals hold pooled buffers and may still hold them when the program ends (a
// table's shut-down asks for a save). A file defining such globals calls this before them:
// the buffers' pool is then made first and destroyed after them, so their last release
// never reaches a dead pool.
inline bool MakeBufferPoolFirst() {
    PlatformLib::PooledObject<PlatformLib::DataBuffer>::GetObjectPool();
    return true;
}

extern PlatformLib::PPtr<cVudavivLoadProfileProcess> gLoadProcess;
extern PlatformLib::PPtr<cVudavivSaveProfileProcess> gSaveProcess;

class cUserProfileHandler : public PlatformLib::Service, public PlatformLib::Singleton<cUserProfileHandler> {
public:
    enum eRequest { RequestNone = 0, RequestLoad = 1, RequestSave = 2 };
    static const uint64_t kNoUser = ~uint64_t(0);

    cUserProfileHandler();
    ~cUserProfileHandler() override;

    bool OnWork(double dt) override;

    void Save() { m_request = RequestSave; }
    bool IsValid() const { return false; }
    void ResetAll();
    // "%n/profile_%n.dat": the document folder and the user id.
    Qo::String GetProfileName() const;

    // Triggered after a per-user load.
    PlatformLib::Event<void()> loadedEvent;

    UserProfileTablesSection& tablesSection() { return m_tables; }
    UserProfileArcadeFXSection& arcadeFXSection() { return m_arcadeFX; }
    UserProfileSFXSection& sfxSection() { return m_sfx; }
    UserProfileTableHUDSection& tableHUDSection() { return m_tableHUD; }
    UserProfileControlSection& controlSection() { return m_control; }
    UserProfileSection* section(int i) const { return m_sectionTable.At(i); }
    int sectionCount() const { return m_sectionTable.Count(); }
    bool HasLoaded() const { return m_valid; }
    // Reads a per-user image into the sections; false (nothing read) when its length or
    // CRC is bad.
    bool ReadImage(const unsigned char* bytes, int length);

private:
    friend struct cUserProfileHandlerTestAccess;

    // The image written, or none.
    PlatformLib::RCOReference<PlatformLib::DataBuffer> SaveUserProfile();
    // The bytes read when the file was good, else none.
    PlatformLib::RCOReference<PlatformLib::DataBuffer> LoadUserProfile();

    uint64_t m_userId;
    int m_request;
    UserProfileSectionTable m_sectionTable;
    UserProfileTablesSection m_tables;
    UserProfileArcadeFXSection m_arcadeFX;
    UserProfileSFXSection m_sfx;
    UserProfileTableHUDSection m_tableHUD;
    UserProfileControlSection m_control;
    bool m_valid;
};

// The CRC-32 of the n bytes and whether an image with stored length n at offset 0 and its
// stored CRC at offset 4 passes (n compared unsigned with the bytes after the header).
bool ProfileImageHeaderValid(const unsigned char* image, int length, uint32_t& n);
