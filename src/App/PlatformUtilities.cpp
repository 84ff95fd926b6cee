/*
 * Finds and creates the program's per-user folders, keeps a device identifier in one of them,
 * reads the memory statistics and passes web addresses on to be opened. xdgFolder builds the cache
 * and configuration paths and madeFolder creates them, which getDeviceUID relies on before it
 * touches its file. openURL and PlayYoutube share launchChecked, which tests an address with
 * isLaunchableUrl and leaves the opening to the OS features object. The replaceable global
 * launcher starts the opener process itself, and CText gives the C calls terminated copies of
 * engine strings.
 */
#include "App/PlatformUtilities.h"

#include "App/OSFeatures.h"

#include "App/ShellSeams.h"
#include "App/TableInfo.h"
#include "App/TableInfoHolder.h"

#include "PlatformLib/LinuxPlatform.h"
#include "PlatformLib/ShellServices.h"

#include "Qo/FilenameNormalizer.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

Qo::Log log_platform(Qo::log, "platform", Qo::LogLevel_NOTICE);

namespace {

// The engine's strings carry no terminator; the C calls below need one.
class CText {
public:
    explicit CText(const Qo::PureString& text) {
        // One byte is kept for the terminator, so 4095 characters fit and 4096 do not. Text that
        // does not fit leaves an empty string rather than a cut one, since a shortened path would
        // name another file; callers test fits to tell the two apart.
        fits = text.getLength() >= 0 && text.getLength() < int(sizeof(buffer));
        const int n = fits ? text.getLength() : 0;
        if (n > 0)
            memcpy(buffer, text.getText(), size_t(n));
        buffer[n] = 0;
    }
    const char* get() const { return buffer; }
    bool fits;

private:
    char buffer[4096];
};

// While this is empty, GetTotalMemory reads the kernel's own file.
Qo::String g_memInfoPath;
UrlLauncher g_defaultLauncher;
UrlLauncher* g_launcher = nullptr;

// "$<variable>/<app folder>" when the variable holds an absolute path, else
// "$HOME/<fallback>/<app folder>"; empty when neither is known.
Qo::String xdgFolder(const char* variable, const char* fallback) {
    Qo::String path;
    const char* xdg = getenv(variable);
    // A relative value is treated like an unset one. With the variable unset, HOME "/home/player"
    // and fallback ".cache", the result is "/home/player/.cache/" plus the application folder
    // name.
    if (xdg && xdg[0] == '/') {
        path = xdg;
    } else {
        const char* home = getenv("HOME");
        if (!home || home[0] != '/')
            return Qo::String("");
        path = home;
        path += Qo::PureString("/");
        path += Qo::PureString(fallback);
    }
    path += Qo::PureString("/");
    path += Qo::PureString(PlatformLib::Linux::kAppFolderName);
    return path;
}

// Creates the folder and returns the path unchanged even when that fails, so a non-empty result
// does not prove that the folder exists. An empty path passes through without a log line.
Qo::String madeFolder(Qo::String path) {
    if (path.getLength() == 0)
        return path;
    CText text(path);
    if (!text.fits || !PlatformLib::Linux::MakeFolders(text.get()))
        log_platform.log_(Qo::LogLevel_ERROR, "cannot make the folder %n", path);
    return path;
}

const char* const kDefaultsFile = "/defaults";
const char* const kDeviceKey = "DeviceUID=";

// Reads at most capacity - 1 bytes and terminates them, so the result can be used as a C string; a
// longer file is cut there without notice. False means only that the file could not be opened: a
// read error part way still returns true with the bytes read so far.
bool readSmallFile(const char* path, char* out, int capacity, int& length) {
    int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    length = 0;
    for (;;) {
        ssize_t n = read(fd, out + length, size_t(capacity - 1 - length));
        // A read interrupted by a signal has transferred nothing, so it is repeated instead of
        // being taken for the end of the file.
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        length += int(n);
        if (length >= capacity - 1)
            break;
    }
    close(fd);
    out[length] = 0;
    return true;
}

// Checks the 8-4-4-4-12 layout with hexadecimal digits of either case. It looks at 36 characters
// and ignores what follows, so the newline after the stored identifier does no harm; a terminator
// met earlier fails the test and ends the scan.
bool isUuid(const char* text) {
    for (int i = 0; i < 36; ++i) {
        char c = text[i];
        bool dash = i == 8 || i == 13 || i == 18 || i == 23;
        if (dash ? c != '-' : !((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f')))
            return false;
    }
    return true;
}

// Declared ahead because the launcher's methods call it before its definition, which sits in the
// second unnamed namespace below.
bool spawnOpener(const char* target);

// The first argument only names the caller in the log line. The address itself is not logged when
// it is refused.
bool launchChecked(const char* what, const char* url) {
    if (!isLaunchableUrl(url)) {
        log_platform.log_(Qo::LogLevel_ERROR, "%n: address refused", Qo::PureString(what));
        return false;
    }
    // the system features decide (https on an allowed host) and open it
    return GetOSFeatures().OpenAddress(Qo::PureString(url));
}

} // namespace

Qo::String getLibraryPath() {
    Qo::String documents = getDocumentPath();
    if (documents.getLength() == 0)
        return documents;
    documents += Qo::PureString("/Library");
    return madeFolder(documents);
}

Qo::String getLibraryCachesPath() {
    return madeFolder(xdgFolder("XDG_CACHE_HOME", ".cache"));
}

Qo::String getUserDefaultsPath() {
    return madeFolder(xdgFolder("XDG_CONFIG_HOME", ".config"));
}

Qo::String xdgAppFolder(const char* variable, const char* fallback) {
    return xdgFolder(variable, fallback);
}

Qo::String getDeviceUID() {
    // Asking for the path also creates the folder, which must exist before the file can be saved
    // into it.
    Qo::String file = getUserDefaultsPath();
    if (file.getLength() == 0)
        return Qo::String("");
    file += Qo::PureString(kDefaultsFile);
    char text[256];
    int length = 0;
    const int keyLength = int(strlen(kDeviceKey));
    CText filePath(file);
    if (!filePath.fits)
        return Qo::String("");
    // The length test comes first, so the key and the identifier are compared only when both were
    // read in full: 10 characters of key and 36 of identifier make 46 bytes at least. The key must
    // open the file; it is not searched for further down.
    if (readSmallFile(filePath.get(), text, int(sizeof(text)), length) && length >= keyLength + 36 &&
        strncmp(text, kDeviceKey, size_t(keyLength)) == 0 && isUuid(text + keyLength))
        return Qo::String(text + keyLength, 36);
    char uuid[37];
    if (!PlatformLib::Linux::MakeRandomUuid(uuid))
        return Qo::String("");
    uuid[36] = 0;
    int n = snprintf(text, sizeof(text), "%s%s\n", kDeviceKey, uuid);
    // When saving fails, the new identifier is still returned, but the next call finds nothing
    // stored and makes another one.
    if (!PlatformLib::Linux::SaveFileAtomically(filePath.get(), text, n))
        log_platform.logArray_(Qo::LogLevel_ERROR, "cannot save the user defaults", 0, nullptr);
    return Qo::String(uuid, 36);
}

void setMemInfoPath(const Qo::PureString& path) {
    g_memInfoPath = path;
}

int GetTotalMemory() {
    CText configured(g_memInfoPath);
    // A configured path too long for CText becomes an empty name that cannot be opened, so the
    // call ends in the failure result instead of falling back to the default file.
    const char* path = g_memInfoPath.getLength() > 0 ? configured.get() : "/proc/meminfo";
    char text[8192];
    int length = 0;
    unsigned long long totalKiB = 0, freeKiB = 0;
    bool found = false;
    if (readSmallFile(path, text, int(sizeof(text)), length)) {
        // Splits the text in place: each newline becomes a terminator, so sscanf sees one line at
        // a time. After the last line next is null, or points at the final terminator, and either
        // one ends the loop.
        for (char* line = text; line && *line;) {
            char* next = strchr(line, '\n');
            if (next)
                *next++ = 0;
            unsigned long long value = 0;
            if (sscanf(line, "MemTotal: %llu kB", &value) == 1) {
                totalKiB = value;
                found = true;
            } else if (sscanf(line, "MemFree: %llu kB", &value) == 1) {
                freeKiB = value;
            }
            line = next;
        }
    }
    if (!found || totalKiB == 0) {
        log_platform.logArray_(Qo::LogLevel_ERROR, "Failed to fetch vm statistics", 0, nullptr);
        return 1;
    }
    // The file counts in KiB. A total of 16384000 and 4096000 free give 16000 and 4000 MiB, logged
    // as 12000 used.
    const unsigned long long totalMiB = totalKiB / 1024;
    const unsigned long long freeMiB = freeKiB / 1024;
    // The parameters point at their values: the values outlive the call.
    const long long values[] = {(long long)(totalMiB - (freeMiB < totalMiB ? freeMiB : totalMiB)),
                                (long long)freeMiB, (long long)totalMiB};
    const Qo::FormatParameter counts[] = {values[0], values[1], values[2]};
    log_platform.logArray_(Qo::LogLevel_NOTICE, "used: %n free: %n total: %n", 3, counts);
    // Totals beyond the range of int are reported as its largest value.
    return totalMiB > 0x7fffffffULL ? 0x7fffffff : int(totalMiB);
}

void setSkipBackup(Qo::ConstString path) {
    Qo::FilenameNormalizer normalised(path);
    (void)normalised;
}

// Starts the opener without checking the address; isLaunchableUrl has to be applied by the caller.
bool UrlLauncher::launch(const char* url) {
    return spawnOpener(url);
}

bool UrlLauncher::launchFile(const char* path) {
    // Only absolute paths, so the opener never reads one as an option.
    return path && path[0] == '/' && spawnOpener(path);
}

namespace {
bool spawnOpener(const char* target) {
    char program[] = "xdg-open";
    // The argument array wants non-const pointers, hence the cast and the local copy of the
    // program name. The target travels as a single argument, so spaces or shell characters in it
    // have no special meaning.
    char* argv[] = {program, const_cast<char*>(target), nullptr};
    pid_t child = 0;
    // The program is looked up through PATH. A true result says that the process was started, not
    // that the target was opened.
    if (posix_spawnp(&child, program, nullptr, nullptr, argv, environ) != 0)
        return false;
    // Reaped without waiting for it, so a slow browser never holds the frame.
    waitpid(child, nullptr, WNOHANG);
    return true;
}
} // namespace

// Only the pointer is stored, so the launcher must stay alive until it is replaced or reset with
// null.
void setUrlLauncher(UrlLauncher* launcher) {
    g_launcher = launcher;
}

UrlLauncher& urlLauncher() {
    return g_launcher ? *g_launcher : g_defaultLauncher;
}

bool isLaunchableUrl(const char* url) {
    if (!url)
        return false;
    // Looks at no more than 2049 bytes, enough to tell that an address is over the limit of 2048
    // without running through an unbounded string.
    const int length = int(strnlen(url, size_t(maxUrlLength) + 1));
    if (length > maxUrlLength)
        return false;
    int schemeLength = 0;
    if (strncasecmp(url, "https://", 8) == 0)
        schemeLength = 8;
    else if (strncasecmp(url, "http://", 7) == 0)
        schemeLength = 7;
    if (schemeLength == 0 || length == schemeLength)
        return false;
    for (int i = 0; i < length; ++i) {
        // The cast keeps bytes from 0x80 upwards positive. As signed characters they would compare
        // below 0x20 and be refused as control characters.
        const unsigned char c = (unsigned char)url[i];
        if (c <= 0x20 || c == 0x7f)
            return false;
    }
    return true;
}

bool openURL(const char* url) {
    return launchChecked("openURL", url);
}

bool PlayYoutube(const char* url) {
    return launchChecked("PlayYoutube", url);
}

bool rate() {
    return GetOSFeatures().Rate();
}

Qo::String Base64::encode(const void* bytes, int length) {
    return Qo::getBase64Encoded(bytes, length, 0);
}

bool Base64::decode(const Qo::PureString& text, Qo::String& out) {
    // Every refusal happens before out is touched, so a failed decode leaves the caller's string
    // as it was.
    if (text.getLength() % 4 != 0)
        return false;
    for (int i = 0; i < text.getLength(); ++i) {
        const char c = text[i];
        // Padding may stand only in the last two places, and in the last but one only when another
        // "=" follows. "QQ==" and "QUI=" pass; "QQ=A" and "Q=Q=" are refused.
        const bool pad =
            c == '=' && i >= text.getLength() - 2 && (i == text.getLength() - 1 || text[i + 1] == '=');
        if (!pad && !((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                      c == '+' || c == '/'))
            return false;
    }
    const int n = Qo::getBase64DecodedLength(Qo::ConstString(text));
    if (n < 0)
        return false;
    // The output is emptied before the text is decoded, so the two must not share storage. The
    // decoder writes straight into the allocated buffer of n bytes.
    out.clear();
    char* buffer = out.allocate(n);
    Qo::getBase64Decoded(buffer, Qo::ConstString(text));
    return true;
}

void openLink(const char* url) {
    openURL(url);
}

void watchTrailer(int contextId) {
    if (contextId == -1)
        contextId = gActiveTableID;
    // Telemetry gets the resolved table number, and gets it whether or not a trailer exists.
    Seams::current.telemetry->watchTrailer(contextId);
    Qo::SharedPointer<cTableInfoBase> table = gTableInfoHolder.FindTableInfoPtrByContextID(contextId);
    if (table) {
        Qo::PureString trailer = table->GetTrailer();
        if (trailer.getLength() > 0) {
            CText url(trailer);
            // A trailer address too long for CText fails the address check like a malformed one.
            // The function returns either way, so the message box appears only for a table without
            // a trailer or an unknown one.
            PlayYoutube(url.fits ? url.get() : "");
            return;
        }
    }
    Seams::current.guiFrame->showMessageBox(
        table ? table->GetComingSoonMsgKey() : Qo::PureString("COMING_SOON_MESSAGE"), Qo::PureString("MBOK"));
}
