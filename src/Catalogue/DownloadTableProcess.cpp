/*
 * Downloads table packages one after another, with a process that advances on ticks and a
 * downloader that advances on connection callbacks. The process optionally asks about the size,
 * fills a queue of context IDs, then starts the downloader for one ID at a time and polls its
 * status, progress and error fields. In the downloader, received bytes pass through the reply
 * reader, which separates the header from the body, and an accepted body is appended to a ".tmp"
 * file. That file takes the package's name only after the whole of it has been checked against the
 * header. The first transfer that fails ends the process.
 */
#include "Catalogue/DownloadTableProcess.h"

#include "App/PlatformUtilities.h"
#include "App/ShellSeams.h"
#include "App/StringTable.h"
#include "App/TableInfo.h"
#include "App/TableInfoHolder.h"
#include "Catalogue/CatalogueLog.h"
#include "Catalogue/DeleteTableProcess.h"
#include "Catalogue/PTSHandler.h"
#include "Events/SessionEvents.h"
#include "Network/Net.h"

#include "Qo/Time.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Both close events are at least 0, because state 2 of the process reads a negative answer as a
// box that is still open.
enum { kYes = 0, kNo = 1 };

// Clamped at 0, since the result is used modulo the server count and a negative value would give a
// negative index.
int64_t uptimeWholeSeconds() {
    Qo::BigTime now;
    now.setToUptime();
    const int64_t seconds = int64_t(now) / Qo::bigTimeUnitsPerSecond;
    return seconds < 0 ? 0 : seconds;
}

// The downloader appends ".tmp" to this same path, so the temporary and the finished file share a
// folder and the closing rename does not cross into another one.
Qo::String packagePath(const Qo::PureString& packageName) {
    // The folder the table list scans.
    Qo::String path = Seams::current.platform->libraryPath();
    path += Qo::ConstString("/");
    path += packageName;
    path += Qo::ConstString(".qop");
    return path;
}

// The name as a JSON string body: quotes, backslashes and control characters escaped.
void appendJsonString(Qo::String& out, const Qo::PureString& text) {
    static const char hex[] = "0123456789abcdef";
    out += '"';
    for (int i = 0; i < text.getLength(); ++i) {
        // Unsigned, so that UTF-8 bytes from 0x80 up do not turn negative and fall into the
        // control-character branch; they are copied unchanged.
        const unsigned char c = (unsigned char)text.getText()[i];
        if (c == '"' || c == '\\') {
            out += '\\';
            out += char(c);
        } else if (c < 0x20) {
            out += Qo::ConstString("\\u00");
            out += hex[c >> 4];
            out += hex[c & 15];
        } else
            out += char(c);
    }
    out += '"';
}

} // namespace

cTableDownloader::cTableDownloader() : m_connection(this) {}

// The connection holds this object as its delegate, so it is cancelled before the members go. The
// ".tmp" stays on disk.
cTableDownloader::~cTableDownloader() {
    stopDownload();
}

// The handle returns to -1, so a second call does nothing and the callers need not know whether a
// file is open.
void cTableDownloader::CloseFile() {
    if (m_handle >= 0)
        ::close(m_handle);
    m_handle = -1;
}

// Ends the transfer and sets StatusFailed, which the process notices on its next poll. The code
// and key stored here are the ones it puts into the failed event and the message box.
void cTableDownloader::Fail(int code, const char* key) {
    m_connection.Cancel();
    CloseFile();
    m_status = StatusFailed;
    m_ErrorCode = code;
    m_errorMessageKey.set(Qo::ConstString(key));
}

// One downloader serves the whole queue, so each start first ends the previous transfer and clears
// what belongs to the previous reply. Problems found here are not returned to the caller; they
// show up as StatusFailed.
void cTableDownloader::download(const Qo::PureString& packageName, int contextID) {
    stopDownload();
    mContextID = contextID;
    m_reader.Reset();
    m_sizeKnown = false;
    m_accepted = false;
    m_size = 0;
    m_progress = 0;
    // The name reaches a path and the request: anything that could leave the folder is refused.
    if (!IsSafePackageFileName(packageName) || packageName.getLength() + 8 > 250) {
        CatalogueLogWarning("catalogue: the package name of table %n is refused", contextID);
        Fail(-4, "DOWNLOAD_REFUSED");
        return;
    }
    const Qo::DynamicArray<Qo::String>& servers = gPTSHandler.m_DLCServers;
    if (servers.count == 0) {
        CatalogueLogWarning("catalogue: no table-download server is known");
        Fail(-2, "DOWNLOAD_ERROR_GENERAL");
        return;
    }
    // With three servers and an uptime of 100 seconds the index is 100 % 3 = 1, and a try one
    // second later asks the next server. The check for an empty list above keeps the divisor from
    // being zero.
    const Qo::String& server = servers[int(uptimeWholeSeconds() % servers.count)];
    m_localPath = packagePath(packageName);
    // The limit tested above counts the eight characters of ".qop.tmp": a name of 242 characters
    // just passes, one of 243 is refused.
    m_localPath += Qo::ConstString(".tmp");
    int64_t offset = 0;
    m_handle = OpenTemporaryFile(m_localPath, offset);
    if (m_handle < 0) {
        Fail(-2, "DOWNLOAD_ERROR_GENERAL");
        return;
    }
    Qo::String body("{\n\"productId\": ");
    appendJsonString(body, packageName);
    Qo::String tail;
    tail.format(Qo::ConstString(",\n\"offset\": %n\n,\"fileSizeOnly\": 0\n}\n"), (long long)offset);
    body += tail;
    if (body.getLength() > 16384 ||
        !m_connection.Start(server, Qo::DynamicArray<PlatformLib::HTTPHeaderField>(), body.getText(),
                            body.getLength(), 0)) {
        // The temporary file is already open at this point; Fail closes it.
        Fail(-2, "DOWNLOAD_ERROR_GENERAL");
        return;
    }
    // Counting starts at the offset, so the progress of a resumed transfer includes the bytes kept
    // earlier: with 600 of 1000 bytes on disk, the next 100 bring it to 0.7.
    m_done = offset;
    m_status = StatusDownloading;
}

void cTableDownloader::stopDownload() {
    m_connection.Cancel();
    CloseFile();
    m_ErrorCode = -1;
}

// Runs for each chunk that arrives. The reader keeps its state between calls, so a header may be
// spread over several chunks, and body bytes that follow it in the same chunk are handed out at
// once.
void cTableDownloader::connectionDidReceiveData(const char* bytes, int length) {
    const char* body = nullptr;
    int bodyLength = 0;
    const cDownloadReplyReader::State state = m_reader.Feed(bytes, length, body, bodyLength);
    if (state == cDownloadReplyReader::BadSignature || state == cDownloadReplyReader::HeaderTooLong) {
        Fail(-3, "DOWNLOAD_UNKNOWN_ERROR");
        return;
    }
    if (state != cDownloadReplyReader::Body)
        return;
    // Done once per transfer, when the reader first reports the body and the header is therefore
    // complete. The status read here decides for the rest of the reply whether bytes are written.
    if (!m_sizeKnown) {
        m_sizeKnown = true;
        m_accepted = IsReplyWord(m_reader.GetHeader(), "status", "ok");
        int64_t size = 0;
        // A missing or out-of-range size is no failure yet: m_size stays 0, and the finish handler
        // rejects the package when it reads the key again.
        if (m_accepted && GetReplyNumber(m_reader.GetHeader(), "size", 0, 0x7FFFFFFF, size))
            m_size = size;
    }
    // A refusal's bytes are no package bytes: the kept ".tmp" stays as it was for the next try.
    if (bodyLength == 0 || !m_accepted)
        return;
    if (!AppendToFile(m_handle, body, bodyLength)) {
        Fail(-2, "DOWNLOAD_ERROR_GENERAL");
        return;
    }
    m_done += bodyLength;
    // A size of 0 (or none yet) leaves the progress where it is.
    if (m_size > 0) {
        // Anything above 0.99 is shown as full, so 995 of 1000 bytes already give 1.0. The status,
        // not this value, tells the process that the package is in place.
        m_progress = float(double(m_done) / double(m_size));
        if (m_progress > 0.99f)
            m_progress = 1.0f;
    }
}

// The reason goes to the log and to m_localizedErrorMessage, while the process reports the general
// key set by Fail. The ".tmp" is kept, so a later try can resume it.
void cTableDownloader::connectionDidFailWithError(const char* reason) {
    m_localizedErrorMessage.set(Qo::ConstString(reason ? reason : ""));
    CatalogueLogWarning("catalogue: a table download failed: %n", Qo::PureString(m_localizedErrorMessage));
    Fail(-2, "DOWNLOAD_ERROR_GENERAL");
}

// The file is closed first, so that the check and the rename work on one that is no longer being
// written. Each path through here ends in StatusFinished or StatusFailed.
void cTableDownloader::connectionDidFinishLoading() {
    CloseFile();
    m_connection.Cancel();
    const Qo::Config& header = m_reader.GetHeader();
    if (m_reader.GetState() != cDownloadReplyReader::Body || !IsReplyWord(header, "status", "ok")) {
        // A refusal keeps the ".tmp" for the next try.
        Fail(-4, "DOWNLOAD_REFUSED");
        return;
    }
    // Both numbers must be present and hold for the whole file, resumed part included. On a
    // mismatch the ".tmp" is deleted, because the next try would otherwise continue behind bytes
    // that have already failed the check.
    int64_t size = 0, crc = 0;
    Qo::StringZeroTerminator<256> temporary(m_localPath);
    if (!GetReplyNumber(header, "size", 0, 0x7FFFFFFF, size) ||
        !GetReplyNumber(header, "crc", 0, 0xFFFFFFFFll, crc) ||
        !VerifyDownloadedPack(m_localPath, size, uint32_t(crc))) {
        ::unlink(temporary.get());
        Fail(-5, "DOWNLOAD_CORRUPT");
        return;
    }
    // Dropping the last four characters, ".tmp", gives the installed name: "a.qop.tmp" becomes
    // "a.qop".
    const Qo::String package(m_localPath.getText(), m_localPath.getLength() - 4);
    if (!ReplaceFileAtomically(m_localPath, package)) {
        // The checked file stays as the ".tmp": the next try installs it without new bytes.
        Fail(-2, "DOWNLOAD_ERROR_GENERAL");
        return;
    }
    setSkipBackup(Qo::ConstString(package.getText(), package.getLength()));
    m_status = StatusFinished;
}

PlatformLib::RCOReference<cVudavivDownloadTableProcess>
cVudavivDownloadTableProcess::Create(const sParams& params) {
    return PlatformLib::RCOReference<cVudavivDownloadTableProcess>(new cVudavivDownloadTableProcess(params));
}

cVudavivDownloadTableProcess::cVudavivDownloadTableProcess(const sParams& params)
    : PlatformLib::Process(Qo::PureString("cVudavivDownloadTableProcess"), true), m_Params(params),
      m_CurrentTableID(params.contextID), m_AskSize(!params.quiet && !params.showTableName) {}

// Release leaves the pointer null, so this deletion matters only for a process destroyed without
// having been stopped or cancelled.
cVudavivDownloadTableProcess::~cVudavivDownloadTableProcess() {
    delete m_Downloader;
}

// Can run more than once for one process, for example from the failure branch of OnWork and again
// from OnStopped. Each member is cleared after use, so a repeat does nothing.
void cVudavivDownloadTableProcess::Release() {
    CloseProgressBox();
    if (m_SizeBox.Get())
        m_SizeBox->Invalidate(true);
    m_SizeBox = nullptr;
    delete m_Downloader;
    m_Downloader = nullptr;
}

void cVudavivDownloadTableProcess::CloseProgressBox() {
    if (m_ProgressBox.Get())
        m_ProgressBox->Invalidate(true);
    m_ProgressBox = nullptr;
}

void cVudavivDownloadTableProcess::Cancel() {
    Release();
    PlatformLib::Process::Cancel();
}

// Only sets a flag: OnWork cancels on its next tick, so the box is not invalidated from inside its
// own callback. The comparison ignores a call from a box that has since been replaced.
void cVudavivDownloadTableProcess::OnBoxCancel(cGUIWaitMsgBoxProcess* box) {
    if (box == m_ProgressBox.Get())
        m_BoxCancelled = true;
}

bool cVudavivDownloadTableProcess::OnStart(double) {
    if (net.IsInternet())
        return true;
    // No transfer has started, so the finished event has no start time to measure from and the
    // duration is given as 0.
    cVudavivDownloadTableFailedEvent(m_Params.contextID, Qo::PureString("NO_INTERNET"), 0.0f, -1).Trigger();
    if (!m_Params.noMessageBoxes) {
        cGUIMsgBoxProcess* box = new cGUIMsgBoxProcess(Qo::PureString("GO_ONLINE"), 2, 1, 0);
        box->AddFunction(Qo::PureString("MBOK"), 0, cGUIMsgBoxProcess::Callback());
    }
    Cancel();
    return false;
}

// Takes IDs from the end of the queue. An empty queue leads to state 6, on which OnWork ends the
// process without an error. A download that fails at once is not noticed here; state 5 finds its
// status on the next tick.
void cVudavivDownloadTableProcess::StartNext() {
    CloseProgressBox();
    if (m_Queue.count == 0) {
        m_State = 6;
        return;
    }
    m_CurrentTableID = m_Queue[m_Queue.count - 1];
    m_Queue.removeAt(m_Queue.count - 1);
    Qo::SharedPointer<cTableInfoBase> entry = gTableInfoHolder.FindTableInfoPtrByContextID(m_CurrentTableID);
    if (!m_Downloader)
        m_Downloader = new cTableDownloader();
    m_Downloader->download(entry.get() ? entry->GetPackageName() : Qo::PureString(), m_CurrentTableID);
    cVudavivDownloadTableEvent(m_CurrentTableID).Trigger();
    // Started now and triggered when the transfer succeeds; its start time also gives the failed
    // event its duration.
    m_FinishedEvent.Start(m_CurrentTableID);
    m_LastProgress = 0;
    if (!m_Params.quiet) {
        if (m_Params.showTableName && entry.get()) {
            const Qo::Ucs2 name = entry->GetName();
            const Qo::PureUcs2 text =
                StringTable::sInstance ? StringTable::sInstance->getData(Qo::ConstString("DOWNLOADING_TABLE"))
                                       : Qo::PureUcs2();
            // The box text is the table's name, an empty line and the translated message. Without
            // a string table the message part is empty and the name still shows.
            Qo::DynamicArray<unsigned short> units;
            units.addArray(name.getUnits(), name.getLength());
            const unsigned short breaks[2] = {'\n', '\n'};
            units.addArray(breaks, 2);
            units.addArray(text.getUnits(), text.getLength());
            m_ProgressBox = new cGUIProgressWaitMsgBox(Qo::PureUcs2(units.items, units.count), 0.0f, 10, 0);
        } else
            m_ProgressBox = new cGUIProgressWaitMsgBox(Qo::PureString("DOWNLOADING_TABLE"), 0.0f, 10, 0);
        m_ProgressBox->SetCancelable(
            Qo::PureString("MBCANCEL"),
            cGUIWaitMsgBoxProcess::Callback::create<cVudavivDownloadTableProcess,
                                                    &cVudavivDownloadTableProcess::OnBoxCancel>(*this));
        m_ProgressBox->SetProgressState(0);
    }
    m_State = 5;
}

// Returns true once the process is over and false to be called again. The states run from 0,
// through 1 and 2 if the size is asked, to 4, and then alternate between 3 and 5 for each queued
// table until StartNext sets 6.
bool cVudavivDownloadTableProcess::OnWork(double) {
    if (m_ProgressBox.Get() && m_BoxCancelled) {
        Cancel();
        return false;
    }
    switch (m_State) {
    case 0: {
        Qo::SharedPointer<cTableInfoBase> entry =
            gTableInfoHolder.FindTableInfoPtrByContextID(m_Params.contextID);
        if (!entry.get()) {
            CatalogueLogWarning("catalogue: table %n to download is unknown", m_Params.contextID);
            SetError(-1);
            return true;
        }
        // Present under the name the download installs: nothing to fetch.
        const Qo::PureString packageName = entry->GetPackageName();
        if (IsSafePackageFileName(packageName)) {
            const Qo::String path = packagePath(packageName);
            Qo::StringZeroTerminator<256> name(path);
            struct stat file;
            if (::stat(name.get(), &file) == 0 && !S_ISDIR(file.st_mode)) {
                refreshFsTableInfo();
                return true;
            }
        }
        m_State = m_AskSize ? 1 : 4;
        return false;
    }
    case 1:
        m_SizeBox = new cGUIMsgBoxProcess(Qo::PureString("DOWNLOAD_SIZE_WARNING"), 2, 1, 0);
        m_SizeBox->AddFunction(Qo::PureString("GUI_YES"), kYes, cGUIMsgBoxProcess::Callback());
        m_SizeBox->AddFunction(Qo::PureString("GUI_NO"), kNo, cGUIMsgBoxProcess::Callback());
        m_State = 2;
        return false;
    case 2: {
        // A box that no longer exists counts as a "no", so the process cannot wait here for an
        // answer that will not come.
        const int answer = m_SizeBox.Get() ? m_SizeBox->GetCloseEvent() : kNo;
        if (answer < 0)
            return false;
        m_SizeBox = nullptr;
        // Declining is no error: the skipped event goes out and the process ends normally.
        if (answer != kYes) {
            cVudavivTableDownloadSkippedEvent(0).Trigger();
            return true;
        }
        m_State = 4;
        return false;
    }
    case 4:
        // From here on the queue alone decides which tables are fetched; if it stays empty, the
        // process ends without an error.
        m_Queue.removeAll();
        gTableInfoHolder.SetupSameGroupTableContextIDsForTable(m_Params.contextID, m_Queue);
        m_State = 3;
        return false;
    case 3:
        StartNext();
        return m_State == 6;
    case 5: {
        const int status = m_Downloader->m_status;
        if (status == cTableDownloader::StatusIdle || status == cTableDownloader::StatusDownloading) {
            m_LastProgress = m_Downloader->m_progress;
            if (m_ProgressBox.Get())
                m_ProgressBox->SetProgressState(m_LastProgress);
            if (m_Params.onProgress.hasFunction())
                m_Params.onProgress(m_LastProgress);
            return false;
        }
        if (status == cTableDownloader::StatusFinished) {
            if (m_Params.onProgress.hasFunction())
                m_Params.onProgress(1.0f);
            // The table list is refreshed before the event goes out, so that listeners hear of the
            // table only after the list was told to look for it.
            refreshFsTableInfo();
            m_FinishedEvent.Finished(0);
            m_FinishedEvent.Trigger();
            m_State = 3;
            return false;
        }
        // One failure ends everything: tables still in the queue are not tried.
        SetError(-1);
        cVudavivDownloadTableFailedEvent(m_CurrentTableID, m_Downloader->m_errorMessageKey,
                                         EventUptimeSeconds() - m_FinishedEvent.m_StartTime,
                                         m_Downloader->m_ErrorCode)
            .Trigger();
        if (!m_Params.noMessageBoxes) {
            cGUIMsgBoxProcess* box = new cGUIMsgBoxProcess(m_Downloader->m_errorMessageKey, 2, 1, 0);
            box->AddFunction(Qo::PureString("MBOK"), 0, cGUIMsgBoxProcess::Callback());
        }
        // Must come last, because the event and the box above read their key and code from the
        // downloader deleted here.
        Release();
        return true;
    }
    default:
        return true;
    }
}
