#include "PlatformLib/LinuxPlatform.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

namespace PlatformLib {
namespace Linux {

const char* const kAppFolderName = "pinball";

namespace {

int appendText(char* out, int capacity, int at, const char* text) {
    if (at < 0)
        return -1;
    int n = (int)strlen(text);
    if (at + n + 1 > capacity)
        return -1;
    memcpy(out + at, text, (size_t)n);
    out[at + n] = 0;
    return at + n;
}

ssize_t systemWrite(int fd, const void* bytes, size_t n) {
    return ::write(fd, bytes, n);
}

int systemFsync(int fd) {
    return ::fsync(fd);
}

int systemRename(const char* from, const char* to) {
    return ::rename(from, to);
}

const SaveFileOperations kSystemOperations = {systemWrite, systemFsync, systemRename};
const SaveFileOperations* g_operations = &kSystemOperations;

// What follows a saved file's name in the name of its temporary file; mkostemp fills the six
// X with letters and digits.
const char kSaveSuffix[] = ".qosave-XXXXXX";
const int kSaveSuffixLength = (int)sizeof(kSaveSuffix) - 1;

bool writeAll(int fd, const char* bytes, int n) {
    while (n > 0) {
        ssize_t written = g_operations->write(fd, bytes, (size_t)n);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        bytes += written;
        n -= (int)written;
    }
    return true;
}

void flushFolderOf(const char* path) {
    char folder[4096];
    const char* slash = strrchr(path, '/');
    if (!slash) {
        folder[0] = '.';
        folder[1] = 0;
    } else {
        int n = slash == path ? 1 : (int)(slash - path);
        memcpy(folder, path, (size_t)n);
        folder[n] = 0;
    }
    int fd = ::open(folder, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    // The new file is already in place; a folder that cannot be flushed does not undo it.
    g_operations->fsync(fd);
    ::close(fd);
}

// A name that mkostemp made from a save's template: anything, then the suffix with its six
// characters filled in.
bool isSaveLeftoverName(const char* name) {
    const int n = (int)strlen(name);
    if (n <= kSaveSuffixLength)
        return false;
    const char* tail = name + n - kSaveSuffixLength;
    const int fixed = kSaveSuffixLength - 6;
    if (memcmp(tail, kSaveSuffix, (size_t)fixed) != 0)
        return false;
    for (int i = fixed; i < kSaveSuffixLength; ++i) {
        const char c = tail[i];
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')))
            return false;
    }
    return true;
}

bool readAll(const char* path, char* out, int capacity, int& length) {
    int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    int total = 0;
    bool ok = true;
    for (;;) {
        if (total == capacity) {
            // One more byte tells whether the file is larger than the buffer.
            char extra;
            ssize_t more = ::read(fd, &extra, 1);
            if (more < 0 && errno == EINTR)
                continue;
            ok = more == 0;
            break;
        }
        ssize_t got = ::read(fd, out + total, (size_t)(capacity - total));
        if (got < 0) {
            if (errno == EINTR)
                continue;
            ok = false;
            break;
        }
        if (got == 0)
            break;
        total += (int)got;
    }
    ::close(fd);
    length = total;
    return ok;
}

bool keychainPath(const char* service, const char* account, char* out, int capacity) {
    int at = GetDataFolder(out, capacity);
    at = appendText(out, capacity, at, "/keychain-");
    at = appendText(out, capacity, at, service);
    at = appendText(out, capacity, at, "-");
    at = appendText(out, capacity, at, account);
    return at >= 0;
}

bool isPlainName(const char* name) {
    return name[0] && !strchr(name, '/') && !strstr(name, "..");
}

bool languageFrom(const char* text, char* out, int capacity, int& length) {
    int n = 0;
    while (text[n] && text[n] != ':' && text[n] != '.' && text[n] != '@')
        ++n;
    if (n == 0 || (n == 1 && text[0] == 'C') || (n == 5 && strncmp(text, "POSIX", 5) == 0))
        return false;
    if (n >= capacity)
        return false;
    for (int i = 0; i < n; ++i)
        out[i] = text[i] == '_' ? '-' : text[i];
    out[n] = 0;
    length = n;
    return true;
}

} // namespace

int GetDataFolder(char* out, int capacity) {
    const char* xdg = getenv("XDG_DATA_HOME");
    int at;
    // An XDG path must be absolute to count; a relative one is ignored as the standard says.
    if (xdg && xdg[0] == '/') {
        at = appendText(out, capacity, 0, xdg);
    } else {
        const char* home = getenv("HOME");
        if (!home || home[0] != '/')
            return -1;
        at = appendText(out, capacity, 0, home);
        at = appendText(out, capacity, at, "/.local/share");
    }
    at = appendText(out, capacity, at, "/");
    return appendText(out, capacity, at, kAppFolderName);
}

bool MakeFolders(const char* path, unsigned mode) {
    char buffer[4096];
    int n = (int)strlen(path);
    if (n == 0 || n >= (int)sizeof(buffer))
        return false;
    memcpy(buffer, path, (size_t)n + 1);
    for (int i = 1; i <= n; ++i) {
        if (buffer[i] != '/' && buffer[i] != 0)
            continue;
        char saved = buffer[i];
        buffer[i] = 0;
        if (::mkdir(buffer, mode_t(mode)) != 0 && errno != EEXIST)
            return false;
        buffer[i] = saved;
    }
    struct stat info;
    return ::stat(path, &info) == 0 && S_ISDIR(info.st_mode);
}

int FolderFault(const char* folder) {
    struct stat info;
    if (::stat(folder, &info) != 0)
        return errno;
    if (!S_ISDIR(info.st_mode))
        return ENOTDIR;
    return ::access(folder, W_OK | X_OK) != 0 ? errno : 0;
}

void SetSaveFileOperations(const SaveFileOperations* operations) {
    g_operations = operations ? operations : &kSystemOperations;
}

bool SaveFileAtomically(const char* path, const char* bytes, int n) {
    if (!path || !path[0] || n < 0 || (n > 0 && !bytes))
        return false;
    char temporary[4096];
    if (appendText(temporary, (int)sizeof(temporary), appendText(temporary, (int)sizeof(temporary), 0, path),
                   kSaveSuffix) < 0)
        return false;
    // A name of its own for every save, so that two writers of one file never share one.
    int fd = ::mkostemp(temporary, O_CLOEXEC);
    if (fd < 0)
        return false;
    // mkostemp creates with 0600; say so explicitly in case that ever changes.
    bool ok = ::fchmod(fd, 0600) == 0 && writeAll(fd, bytes, n) && g_operations->fsync(fd) == 0;
    if (::close(fd) != 0)
        ok = false;
    if (!ok || g_operations->rename(temporary, path) != 0) {
        ::unlink(temporary);
        return false;
    }
    flushFolderOf(path);
    return true;
}

int RemoveSaveLeftovers(const char* folder) {
    DIR* listing = folder && folder[0] ? ::opendir(folder) : nullptr;
    if (!listing)
        return 0;
    const int dirFd = ::dirfd(listing);
    int removed = 0;
    while (const struct dirent* entry = ::readdir(listing)) {
        if (!isSaveLeftoverName(entry->d_name))
            continue;
        // Only plain files: a link or a folder of that name is not a save's.
        struct stat info;
        if (::fstatat(dirFd, entry->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(info.st_mode))
            continue;
        if (::unlinkat(dirFd, entry->d_name, 0) == 0)
            ++removed;
    }
    ::closedir(listing);
    return removed;
}

bool KeychainRead(const char* service, const char* account, char* out, int capacity, int& length) {
    length = 0;
    if (!isPlainName(service) || !isPlainName(account))
        return false;
    char path[4096];
    if (!keychainPath(service, account, path, (int)sizeof(path)))
        return false;
    return readAll(path, out, capacity, length);
}

bool KeychainStore(const char* service, const char* account, const char* value, int length) {
    if (!isPlainName(service) || !isPlainName(account) || length < 0)
        return false;
    char folder[4096];
    if (GetDataFolder(folder, (int)sizeof(folder)) < 0 || !MakeFolders(folder))
        return false;
    char path[4096];
    if (!keychainPath(service, account, path, (int)sizeof(path)))
        return false;
    return SaveFileAtomically(path, value, length);
}

bool GetRandomBytes(void* out, int n) {
    char* bytes = (char*)out;
    while (n > 0) {
        ssize_t got = ::getrandom(bytes, (size_t)n, 0);
        if (got < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        bytes += got;
        n -= (int)got;
    }
    return true;
}

bool MakeRandomUuid(char* out36) {
    char text[64];
    int length = 0;
    int fd = ::open("/proc/sys/kernel/random/uuid", O_RDONLY | O_CLOEXEC);
    if (fd >= 0) {
        ssize_t got = ::read(fd, text, sizeof(text));
        ::close(fd);
        length = got > 0 ? (int)got : 0;
    }
    if (length >= 36) {
        for (int i = 0; i < 36; ++i) {
            char c = text[i];
            out36[i] = c >= 'a' && c <= 'f' ? (char)(c - 'a' + 'A') : c;
        }
        return true;
    }
    // No procfs: a version-4 UUID from the random source.
    unsigned char bytes[16];
    if (!GetRandomBytes(bytes, 16))
        return false;
    bytes[6] = (unsigned char)((bytes[6] & 0x0F) | 0x40);
    bytes[8] = (unsigned char)((bytes[8] & 0x3F) | 0x80);
    static const char digits[] = "0123456789ABCDEF";
    int at = 0;
    for (int i = 0; i < 16; ++i) {
        if (i == 4 || i == 6 || i == 8 || i == 10)
            out36[at++] = '-';
        out36[at++] = digits[bytes[i] >> 4];
        out36[at++] = digits[bytes[i] & 15];
    }
    return true;
}

bool GetPreferredLanguage(int index, char* out, int capacity, int& length) {
    length = 0;
    // The entries of LANGUAGE (":" between them), then LANG; entries naming no language
    // are skipped.
    const char* language = getenv("LANGUAGE");
    for (const char* p = language; p && *p;) {
        if (languageFrom(p, out, capacity, length) && index-- == 0)
            return true;
        const char* colon = strchr(p, ':');
        if (!colon)
            break;
        p = colon + 1;
    }
    const char* lang = getenv("LANG");
    return lang && lang[0] && languageFrom(lang, out, capacity, length) && index == 0;
}

bool GetPreferredLanguage(char* out, int capacity, int& length) {
    return GetPreferredLanguage(0, out, capacity, length);
}

} // namespace Linux
} // namespace PlatformLib
