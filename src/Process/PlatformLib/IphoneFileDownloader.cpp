/*
 * Streams an HTTP answer either straight into a file, resuming at a byte offset, or on to a
 * download process that handles the bytes itself. In both, starting first stops the running
 * transfer, and the network connection then calls back with data and an end or an error. The file
 * version owns the descriptor and records the outcome in its status; the process version keeps
 * neither and forwards the calls through an owner pointer that stopping clears.
 */
#include "PlatformLib/IphoneFileDownloader.h"

#include "PlatformLib/NetworkIO.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace PlatformLib {

cIphoneFileDownloader::cIphoneFileDownloader()
    : m_Status(StatusIdle), m_Handle(-1), m_Connection(this), m_offset(0) {}

cIphoneFileDownloader::~cIphoneFileDownloader() {
    stopDownload();
}

void cIphoneFileDownloader::skipBackup(const Qo::PureString& path) {
    (void)path;
}

void cIphoneFileDownloader::CloseFile() {
    if (m_Handle >= 0)
        ::close(m_Handle);
    m_Handle = -1;
}

bool cIphoneFileDownloader::downloadSimple(const Qo::PureString& url, const Qo::PureString& path,
                                           int64_t offset) {
    stopDownload();
    m_Path = path;
    m_offset = offset;
    Qo::StringZeroTerminator<256> name(path);
    struct stat before;
    // Looked up before the open, because O_CREAT would hide whether the file was there.
    const bool existed = path.getLength() > 0 && ::stat(name.get(), &before) == 0;
    // A missing file is made only when it is fetched from its first byte.
    const bool make = !existed && offset == 0;
    m_Handle =
        path.getLength() && (existed || make) ? ::open(name.get(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600) : -1;
    if (m_Handle >= 0 && make)
        skipBackup(path);
    struct stat file;
    bool ok = m_Handle >= 0 && ::fstat(m_Handle, &file) == 0 && S_ISREG(file.st_mode);
    // With a file of 100 bytes, offset 100 appends and 40 keeps the first 40 bytes, but 101 is
    // refused: ftruncate would fill the gap with a zero byte.
    if ((ok && offset > int64_t(file.st_size)) || offset < 0 || (!existed && offset > 0)) {
        ok = false;
        log_network.log_(Qo::LogLevel_ERROR, "Download: offset %n is past the file's end", (long long)offset);
    }
    // Started before the file is cut, so a refused request leaves the existing contents whole.
    ok = ok && m_Connection.Start(url, Qo::DynamicArray<HTTPHeaderField>(), nullptr, 0, offset);
    // What follows the offset is replaced by what arrives (nothing has arrived before the
    // next poll).
    if (ok &&
        (::ftruncate(m_Handle, off_t(offset)) != 0 || ::lseek(m_Handle, off_t(offset), SEEK_SET) != offset)) {
        m_Connection.Cancel();
        ok = false;
    }
    if (!ok) {
        CloseFile();
        m_Status = StatusFailed;
        return false;
    }
    m_Status = StatusDownloading;
    return true;
}

void cIphoneFileDownloader::stopDownload() {
    m_Connection.Cancel();
    CloseFile();
}

// start is where the answer's first byte belongs in the resource: a resume at 500 answered from 0
// empties the file, so the full body is not appended to the old 500 bytes.
void cIphoneFileDownloader::connectionDidReceiveResponse(int64_t start) {
    if (start == m_offset)
        return;
    // The whole resource came: it replaces the file from its first byte.
    if (::ftruncate(m_Handle, 0) != 0 || ::lseek(m_Handle, 0, SEEK_SET) != 0)
        connectionDidFailWithError("the file cannot be rewound");
}

void cIphoneFileDownloader::connectionDidReceiveData(const char* bytes, int length) {
    for (int done = 0; done < length;) {
        const ssize_t n = ::write(m_Handle, bytes + done, size_t(length - done));
        if (n <= 0) {
            log_network.logArray_(Qo::LogLevel_ERROR, "Download: the file cannot be written", 0, nullptr);
            m_Connection.Cancel();
            CloseFile();
            m_Status = StatusFailed;
            return;
        }
        done += int(n);
    }
}

void cIphoneFileDownloader::connectionDidFinishLoading() {
    // Flushed before the close, since the finished status is given only when fsync succeeded.
    const bool flushed = m_Handle >= 0 && ::fsync(m_Handle) == 0;
    CloseFile();
    if (m_Status == StatusDownloading)
        m_Status = flushed ? StatusFinished : StatusFailed;
}

void cIphoneFileDownloader::connectionDidFailWithError(const char* reason) {
    (void)reason;
    m_Connection.Cancel();
    CloseFile();
    m_Status = StatusFailed;
}

cIphoneFileDownloaderEx::cIphoneFileDownloaderEx(IphoneHTTPDownloadFileEx* owner)
    : m_Owner(owner), m_initOwner(owner), m_Connection(this) {}

bool cIphoneFileDownloaderEx::download(const Qo::PureString& url, const Qo::DynamicArray<Qo::String>& headers,
                                       const char* postData, int postLength) {
    stopDownload();
    Qo::DynamicArray<HTTPHeaderField> fields;
    for (int i = 0; i < headers.count; ++i) {
        HTTPHeaderField field;
        if (!SplitHeaderLine(headers[i], field.name, field.value)) {
            log_network.logArray_(Qo::LogLevel_ERROR, "Download: a header line is refused", 0, nullptr);
            return false;
        }
        fields.add(field);
    }
    if (!m_Connection.Start(url, fields, postData, postLength, 0))
        return false;
    m_Owner = m_initOwner;
    return true;
}

// Clearing the owner mutes later callbacks; m_initOwner keeps the pointer so that the next
// accepted download can restore it.
void cIphoneFileDownloaderEx::stopDownload() {
    m_Connection.Cancel();
    m_Owner = nullptr;
}

void cIphoneFileDownloaderEx::connectionDidReceiveData(const char* bytes, int length) {
    if (m_Owner)
        m_Owner->DownloaderReceiveid(bytes, length);
}

void cIphoneFileDownloaderEx::connectionDidFinishLoading() {
    if (IphoneHTTPDownloadFileEx* owner = m_Owner)
        owner->DownloaderCompleted();
}

void cIphoneFileDownloaderEx::connectionDidFailWithError(const char* reason) {
    (void)reason;
    if (IphoneHTTPDownloadFileEx* owner = m_Owner)
        owner->DownloaderError();
}

IphoneHTTPDownloadFileEx::IphoneHTTPDownloadFileEx() : m_downloader(this), m_startRefused(false) {}

IphoneHTTPDownloadFileEx::~IphoneHTTPDownloadFileEx() {
    // The base destructor cannot reach this class's StopTransfer, so the transfer is stopped here.
    m_downloader.stopDownload();
}

// A refusal is only noted here and reported by the next OnWork, so the code that starts a transfer
// does not get OnDownloadError in the middle of its own call.
void IphoneHTTPDownloadFileEx::StartTransfer(const Qo::PureString& url) {
    m_startRefused = !m_downloader.download(url, m_requestHeaders, m_postData.items, m_postData.count);
}

void IphoneHTTPDownloadFileEx::StopTransfer() {
    m_startRefused = false;
    m_downloader.stopDownload();
}

bool IphoneHTTPDownloadFileEx::OnWork(double dt) {
    if (m_startRefused) {
        // Cleared first: a transfer started from within OnDownloadError may be refused too, and
        // clearing afterwards would lose that.
        m_startRefused = false;
        OnDownloadError();
    }
    return HTTPDownloadFileExBase::OnWork(dt);
}

} // namespace PlatformLib
