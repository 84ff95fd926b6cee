#pragma once

// A package download from the fastest of several mirrors (providers), with an optional
// fallback, validated against the package's own size and fingerprint before it replaces the
// target. Start and end go to telemetry. What carries the bytes is a hook of the concrete
// class: chunks, completion and errors come back through OnChunkReceived,
// OnDownloadCompleted and OnDownloadError. Nothing in the game starts one yet.

#include "PlatformLib/PLock.h"
#include "PlatformLib/Process.h"

#include "Qo/Array.h"
#include "Qo/String.h"

#include <stdint.h>

namespace PlatformLib {

// Splits "Name: value" into its name (before the first colon) and value (from two characters
// after it). False for a line with CR, LF or no colon.
bool SplitHeaderLine(const Qo::PureString& line, Qo::String& name, Qo::String& value);

// The package file at path has a package header whose size and fingerprint match its bytes.
bool ValidatePackageFile(const Qo::PureString& path);

struct HTTPDownloadProvider {
    Qo::String url;
    uint32_t lastSpeed = 0;
    uint32_t speedTotal = 0;
    uint32_t measurements = 0;
};

class HTTPDownloadFileExBase : public Process {
public:
    // Validation refetches of one download before it fails.
    static constexpr int MaxValidationTries = 5;
    static constexpr int MaxStateText = 1024;
    // A running request that receives nothing for this long fails.
    static constexpr double StallSeconds = 30.0;

    HTTPDownloadFileExBase();
    ~HTTPDownloadFileExBase() override;

    void StartDownloadInternal(const Qo::PureString& providerURL);
    void StopDownloadInternal();
    bool ValidateDownload();
    void UpdateSpeedTest(uint32_t bytes);
    void TryNewProvider();
    void TriggerDownloadStartEvent(const Qo::PureString& providerURL);
    void TriggerDownloadFinishedEvent(const Qo::PureString& resultText);
    // "{ "url": n, ... }" of every mirror then the fallback, at most MaxStateText characters.
    Qo::String EventGetServerState(bool average) const;

    void OnChunkReceived(const char* bytes, int length);
    void OnDownloadError();
    void OnDownloadCompleted();

    bool OnWork(double dt) override;

    int GetResult() const { return m_result; }
    int GetPhase() const { return m_phase; }
    int GetCurrent() const { return m_current; }
    uint32_t GetSwitchThreshold() const { return m_switchThreshold; }
    bool GetFallbackFailed() const { return m_fallbackFailed; }
    const Qo::String& GetCurrentProviderURL() const { return m_currentProviderURL; }
    uint32_t GetReceived() const { return m_received; }

protected:
    // The concrete transfer: start fetching the URL, or stop the running one (no owner call
    // after it).
    virtual void StartTransfer(const Qo::PureString& url) = 0;
    virtual void StopTransfer() = 0;
    // The target is in place.
    virtual void OnTargetReady(const Qo::PureString& targetPath) { (void)targetPath; }
    // The uptime clock, seconds.
    virtual double Now() const;

    bool OpenOutput();
    void CloseOutput();
    void Fail(const char* resultText);
    void RecordSpeed(HTTPDownloadProvider& provider, uint32_t speed);
    void Restart(const Qo::PureString& url);

    Qo::DynamicArray<HTTPDownloadProvider> m_providers;
    int m_current;
    HTTPDownloadProvider m_fallback;
    uint32_t m_fallbackThreshold;
    uint32_t m_fallbackMinimum;
    int m_phase;
    uint32_t m_switchThreshold;
    bool m_fallbackFailed;
    double m_measurementStart;
    uint32_t m_bytesSinceStart;
    double m_timeSinceLastMeasurement;
    int m_interval;
    uint32_t m_lastSpeed;
    Qo::String m_currentProviderURL;
    Qo::String m_remotePath;
    Qo::String m_temporaryPath;
    Qo::String m_targetPath;
    int m_output;
    PLock m_fileLock;
    uint32_t m_received;
    int m_result;
    bool m_stopped;
    double m_downloadStartTime;
    int64_t m_eventValue;
    int m_validationTries;
    double m_sinceLastBytes;
    bool m_writeFailed;
};

} // namespace PlatformLib
