#pragma once

// Fetching a table's package (and the uninstalled tables of its purchase group) from one of the
// catalogue's download servers into the Library folder, where the table list finds it. The
// transfer is the versioned pack download's framing with its own body and header keys; it
// resumes a kept ".tmp", and the package goes in place by one rename once its size, CRC-32 and
// fingerprint hold. Boxes, events and the creator's progress delegate tell how it goes.

#include "Catalogue/PackDownloader.h"
#include "KEL_GUI/Events/DownloadEvents.h"
#include "KEL_GUI/MsgBox/GUIMsgBoxProcess.h"
#include "PlatformLib/Process.h"

#include "Qo/Delegate.h"
#include "Qo/String.h"

#include <stdint.h>

// One package's transfer: status 0 idle, 1 downloading, 2 finished, 3 failed (with a code and a
// message key).
class cTableDownloader final : private PlatformLib::HTTPConnectionDelegate {
public:
    enum { StatusIdle = 0, StatusDownloading = 1, StatusFinished = 2, StatusFailed = 3 };

    cTableDownloader();
    ~cTableDownloader();
    cTableDownloader(const cTableDownloader&) = delete;
    cTableDownloader& operator=(const cTableDownloader&) = delete;

    // Starts the transfer of "<Library>/<packageName>.qop" from the server that the uptime
    // chooses; a refused name or no server fails at once (status 3).
    void download(const Qo::PureString& packageName, int contextID);
    // Ends the transfer; code -1, the status stays.
    void stopDownload();

    int mContextID = -1;
    int m_status = StatusIdle;
    int64_t m_size = 0;
    int64_t m_done = 0;
    float m_progress = 0;
    int m_ErrorCode = -1;
    Qo::String m_errorMessageKey;
    Qo::String m_localizedErrorMessage;

private:
    void connectionDidReceiveData(const char* bytes, int length) override;
    void connectionDidFinishLoading() override;
    void connectionDidFailWithError(const char* reason) override;
    void Fail(int code, const char* key);
    void CloseFile();

    Qo::String m_localPath;
    int m_handle = -1;
    bool m_sizeKnown = false;
    bool m_accepted = false; // the header's "status" is "ok"
    cDownloadReplyReader m_reader;
    PlatformLib::HTTPConnection m_connection;
};

class cVudavivDownloadTableProcess : public PlatformLib::Process {
public:
    struct sParams {
        int32_t contextID = -1;
        bool quiet = false;          // no size warning, no progress box
        bool noMessageBoxes = false; // failures by events only
        bool showTableName = false;  // the progress box names the table; no size warning
        bool flag4 = true;           // not read here
        bool flag5 = true;           // not read here
        Qo::String destination;      // not read here: always the Library folder
        Qo::DelegateBaseVoid1<float> onProgress;
    };

    // Registered and running from the next tick; ends with error -1 when a transfer failed,
    // cancelled without a connection or by the player, else without error.
    static PlatformLib::RCOReference<cVudavivDownloadTableProcess> Create(const sParams& params);

    bool OnStart(double dt) override;
    bool OnWork(double dt) override;
    void Cancel() override;
    void OnStopped() override { Release(); }
    void OnCanceled() override { Release(); }

    sParams m_Params;
    int32_t m_CurrentTableID;
    int32_t m_State = 0;
    cVudavivDownloadTableFinishedEvent m_FinishedEvent;
    cTableDownloader* m_Downloader = nullptr;
    PlatformLib::RCOReference<cGUIProgressWaitMsgBox> m_ProgressBox;
    PlatformLib::RCOReference<cGUIMsgBoxProcess> m_SizeBox;
    bool m_AskSize;
    bool m_BoxCancelled = false;
    float m_LastProgress = 0;
    Qo::DynamicArray<int32_t> m_Queue;

protected:
    explicit cVudavivDownloadTableProcess(const sParams& params);
    ~cVudavivDownloadTableProcess() override;

private:
    void Release();
    void CloseProgressBox();
    void OnBoxCancel(cGUIWaitMsgBoxProcess* box);
    void StartNext();
};
