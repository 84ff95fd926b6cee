/*
 * Downloads a file to a temporary path while measuring providers, then puts it in place. Chunks
 * enter at OnChunkReceived, which writes them and feeds UpdateSpeedTest; phase 0 measures the
 * mirrors in turn, phase 1 stays on the best one and phase 2 uses the fallback. A change of
 * provider goes through Restart and begins the file again from byte 0. OnDownloadCompleted checks
 * the file and renames it over the target. m_result is 0 while work goes on, 1 for done and 4 for
 * failed; once it is set, late chunks, errors and completions do nothing.
 */
#include "PlatformLib/HTTPDownloadFileEx.h"

#include "PlatformLib/TelemetrySink.h"

#include "Qo/InputStream.h"
#include "Qo/Qop.h"
#include "Qo/Time.h"

#include <fcntl.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>

namespace PlatformLib {

// Splits at the first colon and refuses a line with CR or LF anywhere in it, which would break
// into several header lines. On false, name and value are untouched. "Range:" has its colon at 5
// and length 6, so the start 7 is cut back to 6 and the value is empty.
bool SplitHeaderLine(const Qo::PureString& line, Qo::String& name, Qo::String& value) {
    const char* text = line.getText();
    const int n = text ? line.getLength() : 0;
    int colon = -1;
    for (int i = 0; i < n; ++i) {
        if (text[i] == '\r' || text[i] == '\n')
            return false;
        if (colon < 0 && text[i] == ':')
            colon = i;
    }
    if (colon < 0)
        return false;
    name.set(text, colon);
    // The value starts two characters after the colon ("Name: value").
    const int start = colon + 2 < n ? colon + 2 : n;
    value.set(text + start, n - start);
    return true;
}

// Compares the file with its own stored data: the real size first, then the eight fingerprint
// parts. The seek back to 0 is needed because reading the stored part has moved the stream.
bool ValidatePackageFile(const Qo::PureString& path) {
    Qo::StringZeroTerminator<256> name(path);
    Qo::FileInputStream stream;
    if (path.getLength() == 0 || !stream.open(Qo::ConstString(name.get())))
        return false;
    stream.allocateBuffer_(16 * 1024);
    Qo::QopMeta stored;
    long long size = 0;
    if (!Qo::readQopMeta(stored, stream) || !stream.getSize(size) ||
        (unsigned long long)size != stored.fileSize)
        return false;
    Qo::QopMeta computed;
    if (!stream.seekSet(0))
        return false;
    if (!Qo::calculateQopFingerprint(computed, stream))
        return false;
    for (int i = 0; i < 8; ++i)
        if (computed.fingerprint[i] != stored.fingerprint[i])
            return false;
    return true;
}

HTTPDownloadFileExBase::HTTPDownloadFileExBase()
    : Process("HTTPDownloadFileEx", true), m_current(0), m_fallbackThreshold(0), m_fallbackMinimum(0),
      m_phase(0), m_switchThreshold(0), m_fallbackFailed(false), m_measurementStart(0), m_bytesSinceStart(0),
      m_timeSinceLastMeasurement(0), m_interval(1), m_lastSpeed(0), m_output(-1), m_received(0), m_result(0),
      m_stopped(false), m_downloadStartTime(0), m_eventValue(0), m_validationTries(0), m_sinceLastBytes(0),
      m_writeFailed(false) {}

HTTPDownloadFileExBase::~HTTPDownloadFileExBase() {
    CloseOutput();
}

// Uptime and not wall time, so that a clock change does not bend the speeds. UpdateSpeedTest takes
// a start of 0 as no measurement open.
double HTTPDownloadFileExBase::Now() const {
    Qo::BigTime now;
    now.setToUptime();
    return double(now.value) / double(Qo::bigTimeUnitsPerSecond);
}

// Truncates what an earlier attempt wrote. A failed open is kept in m_writeFailed and shows up as
// a file error in OnDownloadCompleted; until then chunks are counted and measured but not written.
bool HTTPDownloadFileExBase::OpenOutput() {
    ScopedLock<PLock> lock(m_fileLock);
    if (m_output >= 0)
        ::close(m_output);
    Qo::StringZeroTerminator<256> path(m_temporaryPath);
    m_output =
        m_temporaryPath.getLength() ? ::open(path.get(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600) : -1;
    m_writeFailed = m_output < 0;
    return m_output >= 0;
}

void HTTPDownloadFileExBase::CloseOutput() {
    ScopedLock<PLock> lock(m_fileLock);
    if (m_output >= 0) {
        // The bytes must be on disk before the rename makes them the target; a failed sync counts
        // as a failed write.
        if (::fsync(m_output) != 0)
            m_writeFailed = true;
        ::close(m_output);
    }
    m_output = -1;
}

// Sets back what belongs to one attempt; the count of validation tries stays. The output is opened
// before the transfer starts, so that the first chunk has a file.
void HTTPDownloadFileExBase::StartDownloadInternal(const Qo::PureString& providerURL) {
    m_result = 0;
    m_received = 0;
    m_measurementStart = 0;
    m_sinceLastBytes = 0;
    m_currentProviderURL = providerURL;
    Qo::String url(providerURL);
    url += m_remotePath;
    OpenOutput();
    StartTransfer(url);
}

void HTTPDownloadFileExBase::StopDownloadInternal() {
    StopTransfer();
    CloseOutput();
    m_measurementStart = 0;
}

void HTTPDownloadFileExBase::Restart(const Qo::PureString& url) {
    StopDownloadInternal();
    StartDownloadInternal(url);
}

void HTTPDownloadFileExBase::RecordSpeed(HTTPDownloadProvider& provider, uint32_t speed) {
    provider.lastSpeed = speed;
    provider.speedTotal += speed;
    ++provider.measurements;
}

void HTTPDownloadFileExBase::UpdateSpeedTest(uint32_t bytes) {
    const double now = Now();
    // The first chunk after a (re)start opens a measurement.
    if (m_measurementStart == 0) {
        m_measurementStart = now;
        m_bytesSinceStart = 0;
        m_timeSinceLastMeasurement = 0;
    }
    m_bytesSinceStart += bytes;
    m_timeSinceLastMeasurement = now - m_measurementStart;
    if (m_timeSinceLastMeasurement <= double(m_interval))
        return;
    // In KB per second: 512000 bytes in 2 seconds are 500 KB, so 250.
    const double elapsed = now - m_measurementStart;
    const uint32_t speed = elapsed > 0 ? uint32_t(double(m_bytesSinceStart) / 1024.0 / elapsed) : 0;
    m_lastSpeed = speed;
    // The new window is set before the switch, because a Restart there puts m_measurementStart to
    // 0 so that time spent connecting is not measured.
    m_measurementStart = now;
    m_bytesSinceStart = 0;
    m_timeSinceLastMeasurement = 0;
    // A download without mirrors (only a fallback) has no mirror to record.
    const bool mirror = m_current >= 0 && m_current < m_providers.count;
    switch (m_phase) {
    case 0:
        if (mirror)
            RecordSpeed(m_providers[m_current], speed);
        if (m_current + 1 < m_providers.count) {
            ++m_current;
            Restart(m_providers[m_current].url);
        } else {
            TryNewProvider();
        }
        break;
    case 1:
        if (mirror)
            RecordSpeed(m_providers[m_current], speed);
        if (speed < m_switchThreshold)
            TryNewProvider();
        break;
    default:
        RecordSpeed(m_fallback, speed);
        if (speed < m_fallbackMinimum) {
            m_fallbackFailed = true;
            TryNewProvider();
        }
        break;
    }
}

// Ranks mirrors by their last speed, ties going to the earlier one. In phase 1 the current mirror
// has just recorded its low figure, so another can win; if it still leads, the transfer goes on
// under a lower limit and the start event is sent all the same. With no mirrors nothing changes.
void HTTPDownloadFileExBase::TryNewProvider() {
    if (m_providers.count == 0)
        return;
    int best = 0;
    for (int i = 1; i < m_providers.count; ++i)
        if (m_providers[i].lastSpeed > m_providers[best].lastSpeed)
            best = i;
    const uint32_t bestSpeed = m_providers[best].lastSpeed;
    if (bestSpeed < m_fallbackThreshold && !m_fallbackFailed && m_fallback.url.getLength()) {
        m_phase = 2;
        m_current = 0;
        Restart(m_fallback.url);
    } else {
        m_phase = 1;
        // A best of 400 sets the limit to 200; a best of 1 or 0 sets it to 0, which no unsigned
        // speed falls below.
        m_switchThreshold = bestSpeed / 2;
        // The index alone is not enough: the fallback also runs with m_current 0, so a return from
        // it to mirror 0 shows just in the URL.
        if (best != m_current || m_currentProviderURL != m_providers[best].url) {
            m_current = best;
            Restart(m_providers[best].url);
        }
    }
    TriggerDownloadStartEvent(m_currentProviderURL);
}

// Builds text like { "a": 120, "b": 80 }. snprintf returns the length it wanted, so at can pass
// MaxStateText; the tests then stop further writes and the result is cut to what the buffer holds,
// without a closing brace.
Qo::String HTTPDownloadFileExBase::EventGetServerState(bool average) const {
    char text[MaxStateText + 1];
    int at = snprintf(text, sizeof text, "{ ");
    auto entry = [&](const HTTPDownloadProvider& p, bool first) {
        const uint32_t speed = average ? (p.measurements ? p.speedTotal / p.measurements : 0) : p.lastSpeed;
        Qo::StringZeroTerminator<256> url(p.url);
        if (at < MaxStateText)
            at += snprintf(text + at, sizeof text - size_t(at), "%s\"%s\": %u", first ? "" : ", ", url.get(),
                           speed);
    };
    for (int i = 0; i < m_providers.count; ++i)
        entry(m_providers[i], i == 0);
    if (m_fallback.url.getLength())
        entry(m_fallback, m_providers.count == 0);
    if (at < MaxStateText)
        at += snprintf(text + at, sizeof text - size_t(at), " }");
    return Qo::String(text, at < MaxStateText ? at : MaxStateText);
}

void HTTPDownloadFileExBase::TriggerDownloadStartEvent(const Qo::PureString& providerURL) {
    const Qo::String state = EventGetServerState(false);
    const TelemetryEventParameter parameters[] = {TelemetryEventParameter::MakeText(providerURL),
                                                  TelemetryEventParameter::MakeText(state),
                                                  TelemetryEventParameter::MakeInt64(m_eventValue)};
    GetTelemetrySink().CreateEvent("CM_DownloadStart", parameters, 3);
}

void HTTPDownloadFileExBase::TriggerDownloadFinishedEvent(const Qo::PureString& resultText) {
    const Qo::String state = EventGetServerState(true);
    const TelemetryEventParameter parameters[] = {
        TelemetryEventParameter::MakeText(resultText),
        TelemetryEventParameter::MakeFloat(Now() - m_downloadStartTime),
        TelemetryEventParameter::MakeText(state), TelemetryEventParameter::MakeInt64(m_eventValue)};
    GetTelemetrySink().CreateEvent("CM_DownloadFinished", parameters, 4);
}

void HTTPDownloadFileExBase::OnChunkReceived(const char* bytes, int length) {
    if (m_stopped || m_result != 0 || length <= 0)
        return;
    m_received += uint32_t(length);
    m_sinceLastBytes = 0;
    {
        // Held for the write alone: UpdateSpeedTest may restart the download, and that takes
        // m_fileLock itself.
        ScopedLock<PLock> lock(m_fileLock);
        if (m_output >= 0) {
            for (int done = 0; done < length;) {
                // write may take fewer bytes than asked: of 5000, 3000 now and 2000 in the next
                // round.
                const ssize_t n = ::write(m_output, bytes + done, size_t(length - done));
                if (n <= 0) {
                    m_writeFailed = true;
                    break;
                }
                done += int(n);
            }
        }
    }
    UpdateSpeedTest(uint32_t(length));
}

void HTTPDownloadFileExBase::Fail(const char* resultText) {
    StopDownloadInternal();
    TriggerDownloadFinishedEvent(resultText);
    SetError(-1);
    m_result = 4;
    Stop();
}

void HTTPDownloadFileExBase::OnDownloadError() {
    if (m_stopped || m_result != 0)
        return;
    Fail("Http error");
}

void HTTPDownloadFileExBase::OnDownloadCompleted() {
    if (m_result != 0 || m_stopped)
        return;
    // Closed first, so that a failed sync is in m_writeFailed before the test and the whole file
    // is there to validate.
    CloseOutput();
    if (m_writeFailed) {
        Fail("File error");
        return;
    }
    if (ValidateDownload()) {
        // rename replaces the target in a single step, but just within one file system, so both
        // paths must lie on the same one.
        Qo::StringZeroTerminator<256> temporary(m_temporaryPath);
        Qo::StringZeroTerminator<256> target(m_targetPath);
        // Renamed over the target: a failure keeps the old file.
        if (::rename(temporary.get(), target.get()) != 0) {
            Fail("File error");
            return;
        }
        TriggerDownloadFinishedEvent("");
        OnTargetReady(m_targetPath);
        m_result = 1;
        Stop();
        return;
    }
    TriggerDownloadFinishedEvent("Validation failed");
    Qo::StringZeroTerminator<256> temporary(m_temporaryPath);
    ::unlink(temporary.get());
    // Raised before the test, so a limit of 1 would allow no second try. The retry uses the same
    // provider.
    if (++m_validationTries >= MaxValidationTries) {
        SetError(-1);
        m_result = 4;
        StopTransfer();
        Stop();
        return;
    }
    Restart(m_currentProviderURL);
}

bool HTTPDownloadFileExBase::ValidateDownload() {
    return ValidatePackageFile(m_temporaryPath);
}

bool HTTPDownloadFileExBase::OnWork(double dt) {
    // A running transfer that delivers nothing for too long is a transfer error.
    if (m_result == 0 && !m_stopped) {
        // OnChunkReceived and each new attempt set this to 0. Once the error has set m_result, the
        // test above keeps it from firing again; the process ends through Stop, not through the
        // return value.
        m_sinceLastBytes += dt;
        if (m_sinceLastBytes >= StallSeconds)
            OnDownloadError();
    }
    return false;
}

} // namespace PlatformLib
