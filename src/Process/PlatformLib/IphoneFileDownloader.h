#pragma once

// The platform side of file downloads, both over one HTTPConnection: cIphoneFileDownloader
// fetches one address into one file, continuing at an offset; cIphoneFileDownloaderEx fetches
// one address with header lines and an optional body and hands the bytes to its owner, the
// package download IphoneHTTPDownloadFileEx. Every call to an owner comes between two
// process ticks.

#include "PlatformLib/HTTPConnection.h"
#include "PlatformLib/HTTPDownloadFileEx.h"

#include "Qo/Array.h"
#include "Qo/String.h"

#include <stdint.h>

namespace PlatformLib {

class cIphoneFileDownloader : private HTTPConnectionDelegate {
public:
    enum { StatusIdle = 0, StatusDownloading = 1, StatusFinished = 2, StatusFailed = 4 };

    cIphoneFileDownloader();
    ~cIphoneFileDownloader();
    cIphoneFileDownloader(const cIphoneFileDownloader&) = delete;
    cIphoneFileDownloader& operator=(const cIphoneFileDownloader&) = delete;

    // Fetches the address into the file at path (made with mode 0600 when missing). The first
    // offset bytes of the file are kept, the rest is cut, and the bytes of the resource from
    // the offset on are written from there (a server that sends the whole resource instead
    // has it written from the start). An offset past the file's end, an address that cannot
    // be fetched or a file that cannot be opened fail at once (status 4, false).
    bool downloadSimple(const Qo::PureString& url, const Qo::PureString& path, int64_t offset);
    // Ends the transfer and closes the file; the status stays.
    void stopDownload();
    int GetStatus() const { return m_Status; }

    // Would keep the file out of the device's backups. Nothing on Linux reads a per-file mark
    // for that (backup tools go by their own configured folders), so it does nothing.
    static void skipBackup(const Qo::PureString& path);

private:
    void connectionDidReceiveResponse(int64_t start) override;
    void connectionDidReceiveData(const char* bytes, int length) override;
    void connectionDidFinishLoading() override;
    void connectionDidFailWithError(const char* reason) override;
    void CloseFile();

    int m_Status;
    Qo::String m_Path;
    int m_Handle;
    HTTPConnection m_Connection;
    int64_t m_offset;
};

class IphoneHTTPDownloadFileEx;

class cIphoneFileDownloaderEx : private HTTPConnectionDelegate {
public:
    // init:
    explicit cIphoneFileDownloaderEx(IphoneHTTPDownloadFileEx* owner);
    cIphoneFileDownloaderEx(const cIphoneFileDownloaderEx&) = delete;
    cIphoneFileDownloaderEx& operator=(const cIphoneFileDownloaderEx&) = delete;

    // Header lines are "Name: value"; a line with a line break or without a colon refuses the
    // whole request. A non-empty body goes as a POST of "application/octet-stream". False when
    // refused; then no owner call follows.
    bool download(const Qo::PureString& url, const Qo::DynamicArray<Qo::String>& headers,
                  const char* postData, int postLength);
    // Ends the transfer and forgets the owner: no owner call after it.
    void stopDownload();

private:
    void connectionDidReceiveData(const char* bytes, int length) override;
    void connectionDidFinishLoading() override;
    void connectionDidFailWithError(const char* reason) override;

    IphoneHTTPDownloadFileEx* m_Owner;
    IphoneHTTPDownloadFileEx* m_initOwner;
    HTTPConnection m_Connection;
};

// The package download over cIphoneFileDownloaderEx. What sets one up (providers, paths,
// thresholds, header lines, body) is the creator's: nothing in the game makes one yet.
class IphoneHTTPDownloadFileEx : public HTTPDownloadFileExBase {
public:
    IphoneHTTPDownloadFileEx();
    ~IphoneHTTPDownloadFileEx() override;

    void DownloaderReceiveid(const char* bytes, int length) { OnChunkReceived(bytes, length); }
    void DownloaderCompleted() { OnDownloadCompleted(); }
    void DownloaderError() { OnDownloadError(); }

    bool OnWork(double dt) override;

protected:
    void StartTransfer(const Qo::PureString& url) override;
    void StopTransfer() override;

    Qo::DynamicArray<Qo::String> m_requestHeaders;
    Qo::DynamicArray<char> m_postData;

private:
    cIphoneFileDownloaderEx m_downloader;
    // A transfer refused at its start fails on the next tick, not inside the call that
    // started it.
    bool m_startRefused;
};

} // namespace PlatformLib
