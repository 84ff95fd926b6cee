#pragma once

// Saved files at three security levels: plain, guarded by a SHA-256 digest, or inside the
// encrypted envelope under the file key. Saving and loading are jobs; the static SaveData
// and LoadData do the work and may be called directly.

#include "PlatformLib/DataBuffer.h"
#include "PlatformLib/Job.h"
#include "PlatformLib/Key128Bit.h"
#include "PlatformLib/LinuxPlatform.h"

#include "Qo/FileSystem.h"
#include "Qo/String.h"

#include <stdint.h>
#include <sys/types.h>

namespace PlatformLib {

// A fixed underlying type: a level read from outside may hold any int, and is then refused.
enum eFileSecurityLevel : int {
    SecurityNone = 0,
    SecurityHash = 1,
    SecurityEncrypted = 2,
};

enum eFileErrorCodes {
    FileErrorNone = 0,
    // Saving: the file could not be written; loading: it could not be opened or read.
    FileErrorAccess = 1,
    // Loading: not a valid file of the level; either: an unsupported level.
    FileErrorInvalid = 2,
};

// The key of files at the encrypted level. A setting: SetFileKey, else "QO_FILE_KEY" in the
// environment (exactly 32 hex digits), else the built-in default. Never logged.
Key128Bit GetFileKey();
void SetFileKey(const Key128Bit& key);
// Back to the environment or the built-in default.
void ResetFileKey();

// Saves go through the one safe save (Linux::SaveFileAtomically), whose system calls tests
// replace to inject failures.
using Linux::SaveFileOperations;
using Linux::SetSaveFileOperations;

// Entry information of a file from the engine's global file system: kind 0 none, 1 file;
// the size in bytes.
class FileInfo : public Qo::FileSystemEntryInformation {
public:
    explicit FileInfo(const Qo::PureString& name);
};

class SaveFileJob : public Job {
public:
    SaveFileJob(Qo::PureString name, RCOReference<DataBuffer> data, eFileSecurityLevel level);
    ~SaveFileJob() override;

    void OnRun() override;

    // Writes the file; error may be null.
    static void SaveData(Qo::PureString name, RCOReference<DataBuffer> data, eFileSecurityLevel level,
                         eFileErrorCodes* error);
    // The bytes of the file for the level; null for an unsupported level or no data.
    static RCOReference<DataBuffer> EncodeData(const RCOReference<DataBuffer>& data,
                                               eFileSecurityLevel level);

    const Qo::String& GetFileName() const { return m_fileName; }

protected:
    Qo::String m_fileName;
    eFileSecurityLevel m_securityLevel;
    RCOReference<DataBuffer> m_data;
};

// Saves into the document folder (made when missing).
class SaveFileToCacheJob : public SaveFileJob {
public:
    SaveFileToCacheJob(Qo::PureString name, RCOReference<DataBuffer> data, eFileSecurityLevel level);

    void OnRun() override;
};

class LoadFileJob : public Job {
public:
    LoadFileJob(Qo::PureString name, eFileSecurityLevel level, bool deleteAfter);
    ~LoadFileJob() override;

    void OnRun() override;

    // Reads the file; null on failure. error may be null. With deleteAfter the file is
    // removed once it was opened, whether its content was valid or not.
    static RCOReference<DataBuffer> LoadData(const Qo::PureString& name, eFileSecurityLevel level,
                                             bool deleteAfter, eFileErrorCodes* error);
    // The data of a file's bytes at the level (an encrypted file is decrypted in place);
    // null with FileErrorInvalid when they are not a valid file of the level.
    static RCOReference<DataBuffer> DecodeData(const RCOReference<DataBuffer>& file, eFileSecurityLevel level,
                                               eFileErrorCodes* error);

    const Qo::String& GetFileName() const { return m_fileName; }
    const RCOReference<DataBuffer>& GetResult() const { return m_result; }

protected:
    Qo::String m_fileName;
    eFileSecurityLevel m_securityLevel;
    bool m_deleteAfter;
    RCOReference<DataBuffer> m_result;
};

// Loads from the document folder.
class LoadFileFromCacheJob : public LoadFileJob {
public:
    LoadFileFromCacheJob(Qo::PureString name, eFileSecurityLevel level, bool deleteAfter);
};

} // namespace PlatformLib
