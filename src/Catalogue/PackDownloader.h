#pragma once

// The versioned pack download shared by the catalogue and the push data: the request states the
// version held and the bytes of a partial ".tmp" already here; the reply is a preamble
// (signature, header length), a short configuration header and the pack's remaining bytes,
// appended to the ".tmp". Once the transfer ends the file is checked (size, CRC-32, a package
// whose stored size and fingerprint hold) and renamed over the cached pack in one step, so the
// old pack survives every failure. The table download reads its replies with the same reader.

#include "PlatformLib/HTTPConnection.h"

#include "Qo/Array.h"
#include "Qo/Config.h"
#include "Qo/String.h"

#include <stdint.h>

// Reads a reply's preamble and header as the bytes arrive, in chunks cut anywhere.
class cDownloadReplyReader {
public:
    enum State { Preamble, Header, Body, BadSignature, HeaderTooLong };
    static constexpr uint32_t kSignature = 0xAF173990u;
    // A header announced longer than this fails before anything is allocated.
    static constexpr uint32_t kMaxHeaderBytes = 64 * 1024;

    void Reset();
    // Takes one chunk. The bytes past the header (pack bytes) come back through body and
    // bodyLength, pointing into bytes; none once the state is a failure.
    State Feed(const char* bytes, int length, const char*& body, int& bodyLength);
    State GetState() const { return m_state; }
    // The parsed header: empty until complete, and when its text does not parse.
    const Qo::Config& GetHeader() const { return m_config; }

private:
    void ParseHeader();

    State m_state = Preamble;
    int m_prefixLengthBytes = 0;
    uint64_t m_prefixLength = 0;
    Qo::DynamicArray<char> m_prefix;
    int m_prefixFill = 0;
    Qo::Config m_config;
};

// A header number: decimal, hexadecimal after "0x", octal after a leading 0, the whole text,
// within [low, high]. False otherwise (the value is then untouched).
bool GetReplyNumber(const Qo::Config& header, const char* key, int64_t low, int64_t high, int64_t& value);
// True when the header's "key" is exactly the text word.
bool IsReplyWord(const Qo::Config& header, const char* key, const char* word);

// https and a host of the allow-list (a port after the host is allowed).
bool IsAllowedServiceAddress(const Qo::PureString& url);

// The file steps of putting a checked download in place; tests replace them to fail one.
struct DownloadFileOps {
    int (*fsync)(int fd);
    int (*rename)(const char* from, const char* to);
};
void SetDownloadFileOps(const DownloadFileOps* ops); // null: the system's
const DownloadFileOps& GetDownloadFileOps();

// Flushes the file at "from", renames it over "to" and flushes the folder. On failure nothing
// replaced "to".
bool ReplaceFileAtomically(const Qo::PureString& from, const Qo::PureString& to);
// The file at path opened for appending, created empty (0600) when missing, and its length; -1
// when neither works or it is no regular file (a link is not followed).
int OpenTemporaryFile(const Qo::PureString& path, int64_t& length);
// Checks the first "size" bytes: exactly size bytes in the file, their CRC-32 and the package's
// own size and fingerprint.
bool VerifyDownloadedPack(const Qo::PureString& path, int64_t size, uint32_t crc);
// Appends the bytes; false on a write error.
bool AppendToFile(int fd, const char* bytes, int length);

// The catalogue's and push data's downloader: status 0 idle, 1 downloading, 2 finished, 3 failed.
class cPackDownloader final : private PlatformLib::HTTPConnectionDelegate {
public:
    enum { StatusIdle = 0, StatusDownloading = 1, StatusFinished = 2, StatusFailed = 3 };

    cPackDownloader();
    ~cPackDownloader();
    cPackDownloader(const cPackDownloader&) = delete;
    cPackDownloader& operator=(const cPackDownloader&) = delete;

    // Asks url for packs newer than version; the download goes to packPath + ".tmp" and then over
    // packPath. bodyCapacity bounds the request body. False (status 3) when it cannot start.
    bool download(const Qo::PureString& url, const Qo::PureString& packPath, int version, int bodyCapacity);
    // Cancels the transfer; the status stays.
    void stopDownload();

    int m_status;
    int m_newVersion;
    int m_currentVersion;

private:
    void connectionDidReceiveData(const char* bytes, int length) override;
    void connectionDidFinishLoading() override;
    void connectionDidFailWithError(const char* reason) override;
    void CloseFile();
    void Fail();

    Qo::String m_localPath;
    Qo::String m_packPath;
    int m_handle;
    cDownloadReplyReader m_reader;
    PlatformLib::HTTPConnection m_connection;
};

// The whole file read into data; false (data empty) when it cannot be opened or read whole.
bool LoadWholeFile(const Qo::PureString& path, Qo::DynamicArray<unsigned char>& data);
