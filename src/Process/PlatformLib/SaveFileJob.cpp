/*
 * Turns a block of bytes into a saved file and back. Saving runs EncodeData, resolves the name and
 * hands the bytes to Linux::SaveFileAtomically; loading opens the name through the engine's file
 * system, reads the stream and runs DecodeData. The jobs wrap these static functions and pass
 * their error code to SetError. The level is not recorded in the file, so a load has to ask for
 * the level the file was saved with. At the encrypted level both directions fetch the key when
 * they run, so it must be the same at both times.
 */
#include "PlatformLib/SaveFileJob.h"

#include "PlatformLib/Hash.h"
#include "PlatformLib/LinuxPlatform.h"
#include "PlatformLib/System.h"
#include "PlatformLib/Utils.h"

#include "Qo/FilenameNormalizer.h"
#include "Qo/SharedConstants.h"

#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

namespace PlatformLib {

namespace {

// Header of levels 1 and 2: the version byte and three reserved bytes.
const int kFileVersion = 2;
const int kHeaderLength = 4;
// Counts the closing NUL, so the longest path that fits has 4095 bytes.
const int kPathCapacity = 4096;

// While this is false g_fileKey has no meaning and GetFileKey looks further.
bool g_fileKeySet = false;
Key128Bit g_fileKey;

// The text as a NUL-terminated path; false when it is empty, holds a NUL or does not fit.
bool toPath(const Qo::PureString& name, char* out, int capacity) {
    // Null text counts as empty. A NUL inside the name is refused because the system calls would
    // stop there and use a shorter path than the one asked for.
    int n = name.getText() ? name.getLength() : 0;
    if (n <= 0 || n >= capacity || memchr(name.getText(), 0, (size_t)n))
        return false;
    memcpy(out, name.getText(), (size_t)n);
    out[n] = 0;
    return true;
}

void setError(eFileErrorCodes* error, eFileErrorCodes code) {
    if (error)
        *error = code;
}

bool isSupportedLevel(eFileSecurityLevel level) {
    return level == SecurityNone || level == SecurityHash || level == SecurityEncrypted;
}

// The name as the engine's global file system patches it (root path, mappings) when it has
// name patching; the engine's file operations then take relative names from the program's
// folder.
Qo::String patchedName(const Qo::PureString& name) {
    // The file system's own mutex is held across patchName. Any other kind of file system leaves
    // the name as it came.
    Qo::String patched;
    if (auto* general = dynamic_cast<Qo::FileSystem_General*>(Qo::fileSystem)) {
        Qo::MutexLock lock(general->mutex);
        Qo::ConstString root;
        general->patchName(name, patched, root, nullptr);
    } else {
        patched = name;
    }
    return patched;
}

// The rest of the stream, up to size bytes, read in steps so that a size the stream cannot
// back allocates no more than it delivers. complete tells whether all size bytes came.
RCOReference<DataBuffer> readStream(Qo::InputStream& stream, long long size, bool& complete) {
    complete = false;
    // Buffer lengths are int, hence the upper bound. Null here means an impossible size, while a
    // short stream returns the bytes that came with complete false; LoadData turns the two into
    // different errors.
    if (size < 0 || size >= INT_MAX)
        return RCOReference<DataBuffer>();
    RCOReference<WriteBuffer> bytes(new WriteBuffer());
    char chunk[16384];
    long long left = size;
    // 40000 bytes come in steps of 16384, 16384 and 7232. A step that delivers less than it wanted
    // ends the loop with left above zero. Size 0 skips the loop and gives an empty buffer that is
    // complete.
    while (left > 0) {
        const int want = left < (long long)sizeof chunk ? (int)left : (int)sizeof chunk;
        const int got = stream.read(chunk, want);
        if (got > 0)
            bytes->Write(got, chunk);
        left -= got > 0 ? got : 0;
        if (got < want)
            break;
    }
    complete = left == 0;
    return RCOReference<DataBuffer>(bytes);
}

} // namespace

// ---- File key -------------------------------------------------------------------------

Key128Bit GetFileKey() {
    // A key from SetFileKey wins over the environment. The environment is read again on each call,
    // and a setting of the wrong length or with a character that is no hex digit is passed over
    // silently in favour of the default.
    if (g_fileKeySet)
        return g_fileKey;
    const char* setting = getenv("QO_FILE_KEY");
    if (setting && strlen(setting) == 32) {
        bool hex = true;
        for (int i = 0; i < 32; ++i) {
            char c = setting[i];
            hex = hex && ((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'));
        }
        if (hex)
            return Key128Bit(Qo::PureString(setting, 32));
    }
    return Key128Bit(Qo::Constants::fileKey);
}

// Files already saved keep the key they were written under, so after a change they no longer
// decrypt until that key is back.
void SetFileKey(const Key128Bit& key) {
    g_fileKey = key;
    g_fileKeySet = true;
}

void ResetFileKey() {
    g_fileKey = Key128Bit();
    g_fileKeySet = false;
}

// ---- FileInfo -------------------------------------------------------------------------

FileInfo::FileInfo(const Qo::PureString& name) {
    // The lookup fills the inherited fields, so callers judge the outcome by kind.
    Qo::fileSystem->getInformation(name, *this);
}

// ---- Saving ---------------------------------------------------------------------------

SaveFileJob::SaveFileJob(Qo::PureString name, RCOReference<DataBuffer> data, eFileSecurityLevel level)
    : Job("SaveFile", "File", CompletionDelegate()), m_fileName(name), m_securityLevel(level), m_data(data) {}

SaveFileJob::~SaveFileJob() {}

void SaveFileJob::OnRun() {
    eFileErrorCodes error = FileErrorNone;
    SaveData(m_fileName, m_data, m_securityLevel, &error);
    if (error != FileErrorNone)
        SetError(true, error);
}

RCOReference<DataBuffer> SaveFileJob::EncodeData(const RCOReference<DataBuffer>& data,
                                                 eFileSecurityLevel level) {
    if (!data || !isSupportedLevel(level))
        return RCOReference<DataBuffer>();
    // A plain file has no header at all: the same buffer goes back, not a copy.
    if (level == SecurityNone)
        return data;
    RCOReference<WriteBuffer> file(new WriteBuffer());
    // Four header bytes, 2 0 0 0, which DecodeData skips when it finds version 2.
    file->WriteUInt8((uint8_t)kFileVersion);
    file->WriteUInt8(0);
    file->WriteUInt16(0);
    if (level == SecurityEncrypted) {
        file->Write(DataBuffer::Encrypt(data, GetFileKey()));
    } else {
        // The digest covers the data alone, not the header, and stands between the two. DecodeData
        // has to hash the same range.
        Hash hash;
        hash.Add(data->GetData(), data->GetLength());
        char stored[Hash::kStoredLength];
        hash.Store(stored);
        file->Write(Hash::kStoredLength, stored);
        file->Write(data);
    }
    return RCOReference<DataBuffer>(file);
}

void SaveFileJob::SaveData(Qo::PureString name, RCOReference<DataBuffer> data, eFileSecurityLevel level,
                           eFileErrorCodes* error) {
    // Encoding comes before the name is touched, so an unsupported level or missing data leaves an
    // existing file as it was.
    RCOReference<DataBuffer> file = EncodeData(data, level);
    if (!file) {
        setError(error, FileErrorInvalid);
        return;
    }
    // The file that loading the same name opens. A package entry (a "|" in the name) cannot
    // be written.
    const Qo::String patched = patchedName(name);
    // The "|" is looked for in the patched name, so a plain name that a mapping leads into a
    // package is caught too. A package entry, a path that does not fit and a failed write all end
    // as FileErrorAccess.
    const Qo::FilenameNormalizer native(patched);
    const bool packageEntry =
        patched.getLength() > 0 && memchr(patched.getText(), '|', (size_t)patched.getLength()) != nullptr;
    char path[kPathCapacity];
    if (packageEntry || !toPath(Qo::PureString(native.getText(), native.getLength()), path, kPathCapacity) ||
        !Linux::SaveFileAtomically(path, file->GetData(), file->GetLength())) {
        setError(error, FileErrorAccess);
        return;
    }
    setError(error, FileErrorNone);
}

// The full path is worked out when the job is made, not when it runs, so System must be available
// by then.
SaveFileToCacheJob::SaveFileToCacheJob(Qo::PureString name, RCOReference<DataBuffer> data,
                                       eFileSecurityLevel level)
    : SaveFileJob(System::Get()->GetExternalCacheFilePath(name), data, level) {}

void SaveFileToCacheJob::OnRun() {
    // The document folder need not exist before the first save.
    const Qo::String& folder = System::Get()->GetDocumentPath();
    char path[kPathCapacity];
    // The outcome of MakeFolders is not checked here: if the folder is still missing, the save
    // itself fails and reports it.
    if (toPath(folder, path, kPathCapacity))
        Linux::MakeFolders(path);
    SaveFileJob::OnRun();
}

// ---- Loading --------------------------------------------------------------------------

LoadFileJob::LoadFileJob(Qo::PureString name, eFileSecurityLevel level, bool deleteAfter)
    : Job("SaveFile", "File", CompletionDelegate()), m_fileName(name), m_securityLevel(level),
      m_deleteAfter(deleteAfter) {}

LoadFileJob::~LoadFileJob() {}

// An empty file still gives a buffer, so a null m_result means failure and never "no contents".
void LoadFileJob::OnRun() {
    eFileErrorCodes error = FileErrorNone;
    m_result = LoadData(m_fileName, m_securityLevel, m_deleteAfter, &error);
    if (!m_result)
        SetError(error != FileErrorNone, error);
}

RCOReference<DataBuffer> LoadFileJob::DecodeData(const RCOReference<DataBuffer>& file,
                                                 eFileSecurityLevel level, eFileErrorCodes* error) {
    setError(error, FileErrorNone);
    if (!file || !isSupportedLevel(level)) {
        setError(error, FileErrorInvalid);
        return RCOReference<DataBuffer>();
    }
    if (level == SecurityNone)
        return file;

    int size = file->GetLength();
    // A file must be longer than this: at the encrypted level 52 bytes are refused and 53 go on to
    // the version check.
    int minimum = level == SecurityEncrypted ? 52 : Hash::kStoredLength;
    if (size <= minimum) {
        setError(error, FileErrorInvalid);
        return RCOReference<DataBuffer>();
    }
    ReadBuffer reader(file);
    int version = reader.ReadUInt8();
    if (version >= 3) {
        setError(error, FileErrorInvalid);
        return RCOReference<DataBuffer>();
    }
    // Version 2 data starts at byte 4. For versions 0 and 1 the position stays at 1, right behind
    // the version byte. An encrypted file of 100 bytes thus gives Decrypt 96 bytes in version 2
    // and 99 in the older ones.
    if (version == kFileVersion)
        reader.SetReadPos(kHeaderLength);

    RCOReference<DataBuffer> result;
    if (level == SecurityEncrypted) {
        int start = reader.GetReadPos();
        result = DataBuffer::Decrypt(file->GetData() + start, size - start, GetFileKey());
    } else if (reader.GetRemaining() >= Hash::kStoredLength) {
        Hash stored = Hash::Read(reader);
        result = reader.Read(reader.GetRemaining());
        Hash computed;
        computed.Add(result->GetData(), result->GetLength());
        if (Hash::Compare(stored, computed) != 0)
            result = RCOReference<DataBuffer>();
    }
    if (!result)
        setError(error, FileErrorInvalid);
    return result;
}

RCOReference<DataBuffer> LoadFileJob::LoadData(const Qo::PureString& name, eFileSecurityLevel level,
                                               bool deleteAfter, eFileErrorCodes* error) {
    setError(error, FileErrorNone);
    // Refused before the file is opened, so a wrong level does not remove the file even with
    // deleteAfter.
    if (!isSupportedLevel(level)) {
        setError(error, FileErrorInvalid);
        return RCOReference<DataBuffer>();
    }
    // The engine's global file system: a patched name, a memory file or a package entry
    // load as they open, and FileInfo describes the same file.
    Qo::FileSystem& files = *Qo::fileSystem;
    // Taken before the open, as the stream is read up to the size found here; bytes beyond that
    // size are not read.
    const FileInfo info(name);
    Qo::InputStream* stream = files.eopen(name);
    if (!stream) {
        setError(error, FileErrorAccess);
        return RCOReference<DataBuffer>();
    }
    bool complete = false;
    RCOReference<DataBuffer> bytes;
    // Only a file has contents: a folder opens but is no saved file.
    if (info.kind == 1)
        bytes = readStream(*stream, info.size, complete);
    // Closed before decoding and before the removal below, since everything needed is already in
    // bytes.
    files.close(*stream);
    RCOReference<DataBuffer> result;
    // The order matters: bytes is null for a folder too, and without the first test that would
    // count as an impossible size. A stream that ended early has a buffer and gives
    // FileErrorAccess.
    if (info.kind != 1)
        setError(error, FileErrorAccess);
    else if (!complete)
        setError(error, bytes ? FileErrorAccess : FileErrorInvalid);
    else
        result = DecodeData(bytes, level, error);
    if (deleteAfter)
        Qo::File(patchedName(name)).remove();
    return result;
}

// Builds the path with the same call as SaveFileToCacheJob, so one name leads both jobs to the
// same file.
LoadFileFromCacheJob::LoadFileFromCacheJob(Qo::PureString name, eFileSecurityLevel level, bool deleteAfter)
    : LoadFileJob(System::Get()->GetExternalCacheFilePath(name), level, deleteAfter) {}

} // namespace PlatformLib
