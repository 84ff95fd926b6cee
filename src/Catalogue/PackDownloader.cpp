/*
 * Fetches a newer pack over HTTP, resuming a partial one, and puts it in place only after checks.
 * cPackDownloader::download opens the ".tmp", sends its length as the offset and starts the
 * connection; the connection's callbacks then push each chunk through cDownloadReplyReader, append
 * the pack bytes to the open handle, and at the end verify and rename the file. The outcome is
 * left in m_status and m_newVersion. A new download first stops the one before it, so one object
 * serves one transfer at a time. The free functions hold the file, address and header steps.
 */
#include "Catalogue/PackDownloader.h"

#include "App/OSFeatures.h"
#include "App/PlatformUtilities.h"
#include "Catalogue/CatalogueLog.h"
#include "PlatformLib/HTTPDownloadFileEx.h"

#include "Qo/Hash.h"
#include "Qo/Log.h"

#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const DownloadFileOps systemOps = {&::fsync, &::rename};
// The table ReplaceFileAtomically calls through; it points at systemOps unless SetDownloadFileOps
// has put another in its place.
const DownloadFileOps* fileOps = &systemOps;

bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// The folder part of a path ("." when it has none).
Qo::String folderOf(const Qo::PureString& path) {
    int slash = path.getLength() - 1;
    while (slash >= 0 && path.getText()[slash] != '/')
        --slash;
    Qo::String folder;
    // The root keeps its slash: "/a/b" gives "/a", "/b" gives "/" (slash is 0, so one character is
    // taken), and "b" gives ".".
    if (slash < 0)
        folder.set(".", 1);
    else
        folder.set(path.getText(), slash > 0 ? slash : 1);
    return folder;
}

} // namespace

bool IsAllowedServiceAddress(const Qo::PureString& url) {
    const char* text = url.getText();
    const int n = url.getLength();
    int start = 0;
    // Stops at the "://". Without one, start ends up past the text after the += 3, both scans
    // below stop at once, and the address goes to the allow-list unchanged.
    while (start + 2 < n && !(text[start] == ':' && text[start + 1] == '/' && text[start + 2] == '/'))
        ++start;
    start += 3;
    int end = start;
    while (end < n && text[end] != '/' && text[end] != '?' && text[end] != '#')
        ++end;
    // Walks back over the digits that end the host part. For "host:8443/p" it stops at the ':',
    // end - colon is 5, and the allow-list sees "host/p". A lone ':' (1) or six digits (7) fall
    // outside the range 2 to 6, so the address is passed on whole.
    int colon = end - 1;
    while (colon >= start && text[colon] >= '0' && text[colon] <= '9')
        --colon;
    // The host alone is compared with the allow-list: a port of 1 to 5 digits is cut out.
    if (colon >= start && text[colon] == ':' && end - colon >= 2 && end - colon <= 6) {
        Qo::String bare(text, colon);
        bare += Qo::PureString(text + end, n - end);
        return GetOSFeatures().IsAllowed(bare);
    }
    return GetOSFeatures().IsAllowed(url);
}

// Needed before each reply: Feed ORs bytes into m_prefixLength and continues from the stored
// counts, so leftovers of an earlier transfer would corrupt the next preamble.
void cDownloadReplyReader::Reset() {
    m_state = Preamble;
    m_prefixLengthBytes = 0;
    m_prefixLength = 0;
    m_prefix.removeAll();
    m_prefixFill = 0;
    m_config.destroy();
}

// The three stages run in sequence, so one chunk may pass through all of them. With a 32-byte
// header, a first chunk of 100 bytes spends 8 on the preamble and 32 on the header, and returns
// the last 60 as body.
cDownloadReplyReader::State cDownloadReplyReader::Feed(const char* bytes, int length, const char*& body,
                                                       int& bodyLength) {
    body = nullptr;
    bodyLength = 0;
    int at = 0;
    while (m_state == Preamble && at < length) {
        // Bytes arrive lowest first: 90 39 17 AF builds the signature in the low half, and the
        // next four bytes build the header length in the high half. The unsigned char cast
        // matters, since a sign-extended byte from 0x80 up would set all the bits above it.
        m_prefixLength |= uint64_t((unsigned char)bytes[at++]) << (8 * m_prefixLengthBytes);
        if (++m_prefixLengthBytes < 8)
            continue;
        const uint32_t headerLength = uint32_t(m_prefixLength >> 32);
        if (uint32_t(m_prefixLength) != kSignature)
            m_state = BadSignature;
        else if (headerLength > kMaxHeaderBytes)
            m_state = HeaderTooLong;
        else {
            m_prefix.resize(int(headerLength));
            m_state = Header;
            // With no header bytes to wait for, the Header step below would leave the state
            // unchanged until another chunk came, so the empty header is completed here.
            if (headerLength == 0)
                ParseHeader();
        }
    }
    if (m_state == Header && at < length) {
        int take = m_prefix.count - m_prefixFill;
        if (take > length - at)
            take = length - at;
        for (int i = 0; i < take; ++i)
            m_prefix[m_prefixFill + i] = bytes[at + i];
        m_prefixFill += take;
        at += take;
        if (m_prefixFill == m_prefix.count)
            ParseHeader();
    }
    if (m_state == Body && at < length) {
        body = bytes + at;
        bodyLength = length - at;
    }
    return m_state;
}

// Moves on to Body even when the text is empty or does not parse. The configuration is then empty,
// so the pack bytes are still appended, and connectionDidFinishLoading rejects the reply because
// it finds no status.
void cDownloadReplyReader::ParseHeader() {
    int n = m_prefix.count;
    while (n > 0 && isBlank(m_prefix[n - 1]))
        --n;
    m_config.destroy();
    Qo::TextFileMessages messages;
    if (n > 0 && !m_config.load(Qo::ConstString(m_prefix.items, n), messages))
        m_config.destroy();
    m_prefix.removeAll();
    m_prefixFill = 0;
    m_state = Body;
}

bool GetReplyNumber(const Qo::Config& header, const char* key, int64_t low, int64_t high, int64_t& value) {
    const Qo::ConfigValue* entry = header.findConfigValue(Qo::ConstString(key));
    if (entry == nullptr || !entry->isString())
        return false;
    const Qo::PureString text = entry->getString();
    const char* p = text.getText();
    const int n = text.getLength();
    int i = 0;
    bool negative = false;
    if (i < n && (p[i] == '-' || p[i] == '+'))
        negative = p[i++] == '-';
    int base = 10;
    // The prefix picks the base: "0x1F" is 31, "017" is 15, and "08" is refused because 8 is no
    // octal digit. A single "0" has no character after it and stays decimal; "0x" alone has no
    // digits left and is refused.
    if (i + 1 < n && p[i] == '0' && (p[i + 1] == 'x' || p[i + 1] == 'X')) {
        base = 16;
        i += 2;
    } else if (i + 1 < n && p[i] == '0') {
        base = 8;
        ++i;
    }
    if (i >= n)
        return false;
    uint64_t magnitude = 0;
    for (; i < n; ++i) {
        const char c = p[i];
        int digit = c >= '0' && c <= '9'   ? c - '0'
                    : c >= 'a' && c <= 'f' ? c - 'a' + 10
                    : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                           : 99;
        if (digit >= base)
            return false;
        magnitude = magnitude * uint64_t(base) + uint64_t(digit);
        // Checked after every digit, which also rules out overflow: the magnitude is at most 2^40
        // before a step, and times 16 plus 15 stays far below 64 bits.
        if (magnitude > (uint64_t(1) << 40))
            return false; // far beyond any bound asked for
    }
    const int64_t number = negative ? -int64_t(magnitude) : int64_t(magnitude);
    if (number < low || number > high)
        return false;
    value = number;
    return true;
}

bool IsReplyWord(const Qo::Config& header, const char* key, const char* word) {
    const Qo::ConfigValue* entry = header.findConfigValue(Qo::ConstString(key));
    return entry != nullptr && entry->isString() && entry->getString() == Qo::ConstString(word);
}

// Keeps the pointer, not a copy, so the table must live until another one is set.
void SetDownloadFileOps(const DownloadFileOps* ops) {
    fileOps = ops ? ops : &systemOps;
}

const DownloadFileOps& GetDownloadFileOps() {
    return *fileOps;
}

bool ReplaceFileAtomically(const Qo::PureString& from, const Qo::PureString& to) {
    Qo::StringZeroTerminator<256> source(from);
    Qo::StringZeroTerminator<256> target(to);
    const int fd = ::open(source.get(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    // The contents are flushed before the rename; otherwise a crash could leave the final name on
    // a file whose data had not reached the disk.
    const bool flushed = fileOps->fsync(fd) == 0;
    ::close(fd);
    if (!flushed || fileOps->rename(source.get(), target.get()) != 0)
        return false;
    // The rename is durable once the folder is flushed; a failure here no longer loses a file.
    Qo::String folder = folderOf(to);
    Qo::StringZeroTerminator<256> folderName(folder);
    const int dir = ::open(folderName.get(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        fileOps->fsync(dir);
        ::close(dir);
    }
    return true;
}

// O_APPEND puts every write after the bytes already present, and the length returned is the offset
// download asks the server to continue from. When it returns -1, length is unchanged.
int OpenTemporaryFile(const Qo::PureString& path, int64_t& length) {
    Qo::StringZeroTerminator<256> name(path);
    const int fd = ::open(name.get(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
        return -1;
    struct stat file;
    if (::fstat(fd, &file) != 0 || !S_ISREG(file.st_mode)) {
        ::close(fd);
        return -1;
    }
    length = int64_t(file.st_size);
    return fd;
}

// Reads the file back from disk, so the checksum also covers bytes kept from an earlier,
// interrupted transfer. The cheap size comparison comes first and the package check runs only if
// the CRC matches.
bool VerifyDownloadedPack(const Qo::PureString& path, int64_t size, uint32_t crc) {
    Qo::StringZeroTerminator<256> name(path);
    const int fd = ::open(name.get(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat file;
    bool ok = ::fstat(fd, &file) == 0 && int64_t(file.st_size) == size;
    Qo::Crc32 sum;
    char buffer[4096];
    for (int64_t done = 0; ok && done < size;) {
        const int64_t want = size - done < int64_t(sizeof buffer) ? size - done : int64_t(sizeof buffer);
        const ssize_t n = ::read(fd, buffer, size_t(want));
        // A read of 0 here means the file ended before size bytes, which counts as a failure just
        // like an error.
        if (n <= 0)
            ok = false;
        else {
            sum.add(buffer, int(n));
            done += n;
        }
    }
    ::close(fd);
    return ok && sum.getValue() == crc && PlatformLib::ValidatePackageFile(path);
}

// A write may take fewer bytes than offered, so the loop continues from the first unwritten one.
// On failure, part of the chunk may already be in the file.
bool AppendToFile(int fd, const char* bytes, int length) {
    for (int done = 0; done < length;) {
        const ssize_t n = ::write(fd, bytes + done, size_t(length - done));
        if (n <= 0)
            return false;
        done += int(n);
    }
    return true;
}

// An empty file counts as a failure. The upper bound exists because the array's count is an int.
bool LoadWholeFile(const Qo::PureString& path, Qo::DynamicArray<unsigned char>& data) {
    data.removeAll();
    Qo::StringZeroTerminator<256> name(path);
    const int fd = ::open(name.get(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat file;
    bool ok =
        ::fstat(fd, &file) == 0 && S_ISREG(file.st_mode) && file.st_size > 0 && file.st_size <= 0x7FFFFFFF;
    if (ok) {
        data.resize(int(file.st_size));
        for (int done = 0; ok && done < data.count;) {
            const ssize_t n = ::read(fd, data.items + done, size_t(data.count - done));
            ok = n > 0;
            done += ok ? int(n) : 0;
        }
    }
    ::close(fd);
    if (!ok)
        data.removeAll();
    return ok;
}

cPackDownloader::cPackDownloader()
    : m_status(StatusIdle), m_newVersion(-1), m_currentVersion(-1), m_handle(-1), m_connection(this) {}

cPackDownloader::~cPackDownloader() {
    stopDownload();
}

void cPackDownloader::CloseFile() {
    if (m_handle >= 0)
        ::close(m_handle);
    m_handle = -1;
}

// Leaves the ".tmp" on disk, so a later download can resume from the bytes received so far.
void cPackDownloader::Fail() {
    m_connection.Cancel();
    CloseFile();
    m_status = StatusFailed;
}

bool cPackDownloader::download(const Qo::PureString& url, const Qo::PureString& packPath, int version,
                               int bodyCapacity) {
    stopDownload();
    m_reader.Reset();
    m_currentVersion = version;
    m_newVersion = -1;
    m_packPath = packPath;
    m_localPath = packPath;
    m_localPath += Qo::ConstString(".tmp");
    // Set ahead of the checks so that each early return below reports a failure; only a started
    // connection changes it to downloading.
    m_status = StatusFailed;
    if (url.isEmpty() || !IsAllowedServiceAddress(url)) {
        CatalogueLogWarning("catalogue: the pack address \"%n\" is refused", url);
        return false;
    }
    int64_t offset = 0;
    m_handle = OpenTemporaryFile(m_localPath, offset);
    if (m_handle < 0) {
        CatalogueLogWarning("catalogue: \"%n\" cannot be opened", Qo::PureString(m_localPath));
        return false;
    }
    Qo::String body;
    // Holding version 12 with 4096 bytes in the ".tmp" sends "version": 12 and "offset": 4096.
    body.format(Qo::ConstString("{\n\"version\": %n,\n\"offset\": %n\n}\n"), version, (long long)offset);
    if (body.getLength() > bodyCapacity ||
        !m_connection.Start(url, Qo::DynamicArray<PlatformLib::HTTPHeaderField>(), body.getText(),
                            body.getLength(), 0)) {
        CloseFile();
        return false;
    }
    m_status = StatusDownloading;
    return true;
}

void cPackDownloader::stopDownload() {
    m_connection.Cancel();
    CloseFile();
}

void cPackDownloader::connectionDidReceiveData(const char* bytes, int length) {
    const char* body = nullptr;
    int bodyLength = 0;
    const cDownloadReplyReader::State state = m_reader.Feed(bytes, length, body, bodyLength);
    if (state == cDownloadReplyReader::BadSignature || state == cDownloadReplyReader::HeaderTooLong) {
        CatalogueLogWarning(
            "catalogue: a pack reply is refused (%n)",
            Qo::ConstString(state == cDownloadReplyReader::BadSignature ? "signature" : "header length"));
        Fail();
        return;
    }
    if (bodyLength > 0 && !AppendToFile(m_handle, body, bodyLength)) {
        CatalogueLogWarning("catalogue: \"%n\" cannot be written", Qo::PureString(m_localPath));
        Fail();
    }
}

void cPackDownloader::connectionDidFailWithError(const char* reason) {
    CatalogueLogWarning("catalogue: the pack download failed: %n", Qo::ConstString(reason ? reason : ""));
    Fail();
}

// The handle is closed first, since the checks reopen the file by name. Two flags are kept because
// a valid reply need not replace anything: "noNewVersion", or a verified pack whose version is not
// above the current one, finishes without failing.
void cPackDownloader::connectionDidFinishLoading() {
    CloseFile();
    Qo::StringZeroTerminator<256> temporary(m_localPath);
    const Qo::Config& header = m_reader.GetHeader();
    bool success = false;
    bool failed = true;
    if (m_reader.GetState() == cDownloadReplyReader::Body && IsReplyWord(header, "status", "newVersion")) {
        int64_t size = 0, crc = 0, version = 0;
        if (GetReplyNumber(header, "size", 0, 0x7FFFFFFF, size) &&
            GetReplyNumber(header, "crc", 0, 0xFFFFFFFFll, crc) &&
            GetReplyNumber(header, "version", -0x7FFFFFFFll - 1, 0x7FFFFFFF, version) &&
            VerifyDownloadedPack(m_localPath, size, uint32_t(crc))) {
            failed = false;
            m_newVersion = int(version);
            // Holding 12, a verified pack 13 goes on to the rename; a verified 12 is deleted, the
            // cached pack stays, and the status is still finished.
            success = m_newVersion > m_currentVersion;
        } else
            CatalogueLogWarning("catalogue: the downloaded pack \"%n\" does not verify",
                                Qo::PureString(m_localPath));
    } else if (m_reader.GetState() == cDownloadReplyReader::Body &&
               IsReplyWord(header, "status", "noNewVersion")) {
        failed = false;
        m_newVersion = -1;
    } else
        CatalogueLogWarning("catalogue: a pack reply has no known status");
    // Every other outcome deletes the ".tmp". If a file that failed its check were kept, the next
    // download would append to its bad bytes.
    if (success) {
        // One rename replaces the cached pack: a failure keeps the old one and the new ".tmp".
        if (ReplaceFileAtomically(m_localPath, m_packPath))
            setSkipBackup(Qo::ConstString(m_packPath.getText(), m_packPath.getLength()));
        else {
            CatalogueLogWarning("catalogue: \"%n\" cannot be put in place", Qo::PureString(m_packPath));
            failed = true;
        }
    } else
        ::unlink(temporary.get());
    m_status = failed ? StatusFailed : StatusFinished;
    m_connection.Cancel();
}
