/*
 * Supplies what the program needs from a Linux system: the data folder, file saves that replace a
 * file in one step, a keychain kept in one file, random bytes and UUIDs, and the preferred
 * languages. A keychain call checks its names, takes the lock and loads the whole file into
 * g_keychain, whose items point into the loaded bytes. A change is encoded into a second buffer
 * and goes through SaveFileAtomically, which writes a temporary file and renames it over the old
 * one. Failures come back as false, -1 or an errno value.
 */
#include "PlatformLib/LinuxPlatform.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <pthread.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include "Qo/Log.h"

namespace PlatformLib {
namespace Linux {

const char* const kAppFolderName = "pinball";

Qo::Log log_keychain(Qo::log, "keychain", Qo::LogLevel_NOTICE);

namespace {

// Returns the new end of the text, or -1 when the text and its closing zero do not fit. A negative
// position passes straight through, so calls can be chained and only the last result checked. With
// a capacity of 8, adding "abc" at 4 needs 4 + 3 + 1 = 8, just fits and returns 7.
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
// Without the closing zero this is 14: the 8 fixed characters and the six that get filled in.
const int kSaveSuffixLength = (int)sizeof(kSaveSuffix) - 1;

// A write may take fewer bytes than asked, so the loop moves on by what was taken. An interrupted
// call is repeated; a result of 0 counts as a failure, since otherwise the loop might never end.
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

// The rename itself lasts through a crash only once the folder is flushed. "/a/b" gives the folder
// "/a", "/a" gives "/", and a name without a slash gives ".". The path must be shorter than the
// buffer; SaveFileAtomically has already fitted it, with the suffix, into one of the same size.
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
    // For "keychain.qosave-a1B2c3", 22 characters long, the tail starts at 22 - 14 = 8. Its first
    // 8 characters must match the suffix and its last six must be ASCII letters or digits.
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

// Fills out with the whole file and adds no closing zero. When the file opened but the read
// failed, length still tells how many bytes arrived; when it did not open, length is left alone.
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

// The path of a file holding a single item: service "a" and account "b" give a name of
// "keychain-a-b" in the data folder. A data folder that is unknown gives -1, which runs through
// the appends and comes out as false.
bool keychainPath(const char* service, const char* account, char* out, int capacity) {
    int at = GetDataFolder(out, capacity);
    at = appendText(out, capacity, at, "/keychain-");
    at = appendText(out, capacity, at, service);
    at = appendText(out, capacity, at, "-");
    at = appendText(out, capacity, at, account);
    return at >= 0;
}

// The names become part of a file name in keychainPath, so an empty one, or one with a slash or
// "..", is refused.
bool isPlainName(const char* name) {
    return name[0] && !strchr(name, '/') && !strstr(name, "..");
}

// Takes the text up to the first ':', '.' or '@' and turns '_' into '-': "de_DE.UTF-8" gives
// "de-DE" with length 5. An empty entry, "C" and "POSIX" name no language. The outputs are written
// only on success.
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

// Returns the length of the path or -1, and creates nothing. Without a usable XDG_DATA_HOME, a
// HOME of "/home/x" gives "/home/x/.local/share/pinball", length 28.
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
    // Cuts the path at each slash in turn, so parents are made first: "/a/b" makes "/a" and then
    // "/a/b". Starting at 1 passes over a leading slash, and going up to n includes the closing
    // zero, which ends the last folder.
    for (int i = 1; i <= n; ++i) {
        if (buffer[i] != '/' && buffer[i] != 0)
            continue;
        char saved = buffer[i];
        buffer[i] = 0;
        if (::mkdir(buffer, mode_t(mode)) != 0 && errno != EEXIST)
            return false;
        buffer[i] = saved;
    }
    // mkdir reports EEXIST for a plain file of that name too, so only this check shows that the
    // path really is a folder.
    struct stat info;
    return ::stat(path, &info) == 0 && S_ISDIR(info.st_mode);
}

// Returns 0 when entries can be made in the folder, otherwise an errno value. Adding an entry
// takes both write and search permission, hence the two access bits.
int FolderFault(const char* folder) {
    struct stat info;
    if (::stat(folder, &info) != 0)
        return errno;
    if (!S_ISDIR(info.st_mode))
        return ENOTDIR;
    return ::access(folder, W_OK | X_OK) != 0 ? errno : 0;
}

// Only the pointer is kept, so the table must live as long as saves may use it. Null brings back
// the system calls.
void SetSaveFileOperations(const SaveFileOperations* operations) {
    g_operations = operations ? operations : &kSystemOperations;
}

// Whoever opens the path finds either the old content or the complete new one. The flush has to
// come before the rename: the other way round, a crash could leave the name pointing at data that
// never reached the disk.
bool SaveFileAtomically(const char* path, const char* bytes, int n) {
    if (!path || !path[0] || n < 0 || (n > 0 && !bytes))
        return false;
    char temporary[4096];
    // The temporary file lies beside the target because rename cannot move a file across file
    // systems.
    if (appendText(temporary, (int)sizeof(temporary), appendText(temporary, (int)sizeof(temporary), 0, path),
                   kSaveSuffix) < 0)
        return false;
    // A name of its own for every save, so that two writers of one file never share one.
    int fd = ::mkostemp(temporary, O_CLOEXEC);
    if (fd < 0)
        return false;
    // mkostemp creates with 0600; say so explicitly in case that ever changes.
    bool ok = ::fchmod(fd, 0600) == 0 && writeAll(fd, bytes, n) && g_operations->fsync(fd) == 0;
    // A close can still report a write error, so its failure also keeps the old file in place.
    if (::close(fd) != 0)
        ok = false;
    if (!ok || g_operations->rename(temporary, path) != 0) {
        ::unlink(temporary);
        return false;
    }
    flushFolderOf(path);
    return true;
}

// Deletes temporary files whose save never got as far as its rename, and returns how many went. A
// save in progress has such a file too, so this must not run while one is writing to the same
// folder.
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

namespace {

const char kKeychainMagic[8] = {'Q', 'O', 'K', 'E', 'Y', 'C', 'H', '1'};

// The length limit comes from the file format, which stores a name's length in one byte.
bool validName(const char* name, int n) {
    if (n < 1 || n > 255)
        return false;
    return !memchr(name, '/', (size_t)n) && !memchr(name, 0, (size_t)n);
}

// Stored names have a length but no closing zero, so they cannot go through strcmp.
bool sameText(const char* a, int n, const char* text) {
    return (int)strlen(text) == n && memcmp(a, text, (size_t)n) == 0;
}

// The one keychain lock: every read, store and erase loads and saves the whole file under it.
pthread_mutex_t g_keychainLock = PTHREAD_MUTEX_INITIALIZER;

// Taken by KeychainRead, KeychainStore and KeychainErase for their whole work. The helpers below
// expect it to be held and must not take it again, as the mutex is not recursive.
struct KeychainLock {
    KeychainLock() { pthread_mutex_lock(&g_keychainLock); }
    ~KeychainLock() { pthread_mutex_unlock(&g_keychainLock); }
};

// The file as loaded, and room for the one being saved; used only under the lock.
struct KeychainState {
    // One byte above the limit: a file of exactly this size still loads and is then turned down
    // for its length, while a larger one already fails in readAll.
    char bytes[kKeychainMaxBytes + 1];
    // Separate from the loaded bytes, because the items still point into those while
    // EncodeKeychain copies them.
    char saved[kKeychainMaxBytes];
    KeychainItem items[kKeychainMaxItems];
    int count;
    char path[4096];
};
KeychainState g_keychain;

// Loads the file into g_keychain; a missing file is an empty keychain. False when the data
// folder is unknown or the file cannot be read.
bool loadKeychain() {
    KeychainState& k = g_keychain;
    k.count = 0;
    int at = GetDataFolder(k.path, (int)sizeof(k.path));
    if (appendText(k.path, (int)sizeof(k.path), at, "/keychain") < 0)
        return false;
    int length = 0;
    // Cleared so that a failure with errno still 0 means a file that is too large: readAll gives
    // up there after a read that succeeded, which sets no error.
    errno = 0;
    if (!readAll(k.path, k.bytes, (int)sizeof(k.bytes), length)) {
        if (errno == ENOENT)
            return true;
        // A file that cannot be read is left alone; only one too large counts as damaged.
        if (errno != 0)
            return false;
        length = (int)sizeof(k.bytes) + 1;
    }
    const int count =
        length <= kKeychainMaxBytes ? ParseKeychain(k.bytes, length, k.items, kKeychainMaxItems) : -1;
    if (count >= 0) {
        k.count = count;
        return true;
    }
    // Kept aside for a look; the items are missing from now on and a store starts afresh.
    char aside[4096 + 16];
    snprintf(aside, sizeof(aside), "%s.damaged", k.path);
    ::rename(k.path, aside);
    if (log_keychain.isEnabled(Qo::LogLevel_WARNING))
        log_keychain.log_(Qo::LogLevel_WARNING,
                          "keychain file %n is damaged; kept aside, its items are missing",
                          Qo::PureString(k.path));
    return true;
}

// Needs a loadKeychain before it under the same lock, since that is what sets the path and the
// items. The folder is made here, so a first store works before anything else has created it.
bool saveKeychain() {
    KeychainState& k = g_keychain;
    char folder[4096];
    if (GetDataFolder(folder, (int)sizeof(folder)) < 0 || !MakeFolders(folder))
        return false;
    const int n = EncodeKeychain(k.items, k.count, k.saved, (int)sizeof(k.saved));
    return n >= 0 && SaveFileAtomically(k.path, k.saved, n);
}

int findItem(const char* service, const char* account) {
    for (int i = 0; i < g_keychain.count; ++i) {
        const KeychainItem& item = g_keychain.items[i];
        if (sameText(item.service, item.serviceLength, service) &&
            sameText(item.account, item.accountLength, account))
            return i;
    }
    return -1;
}

// Sets the item in g_keychain and saves; the value may point anywhere (it is copied on save).
bool storeItem(const char* service, const char* account, const char* value, int length) {
    // A new item keeps the caller's pointers for its names, and every stored item keeps the one
    // for its value. They may be gone after the call, so g_keychain must be loaded again before
    // its next use, as each keychain call does. That reload also drops a change whose save failed.
    KeychainState& k = g_keychain;
    int i = findItem(service, account);
    if (i < 0) {
        if (k.count == kKeychainMaxItems)
            return false;
        i = k.count++;
        k.items[i].service = service;
        k.items[i].serviceLength = (int)strlen(service);
        k.items[i].account = account;
        k.items[i].accountLength = (int)strlen(account);
    }
    k.items[i].value = value;
    k.items[i].valueLength = length;
    return saveKeychain();
}

bool checkedNames(const char* service, const char* account) {
    return service && account && isPlainName(service) && isPlainName(account) &&
           validName(service, (int)strlen(service)) && validName(account, (int)strlen(account));
}

} // namespace

// Reads the 8 opening bytes, a two-byte count, then for each item a one-byte length and the
// service, a one-byte length and the account, and a two-byte length and the value. Nothing is
// copied: the items point into bytes and last only as long as it does. On -1 some of the items may
// already be overwritten.
int ParseKeychain(const char* bytes, int n, KeychainItem* items, int capacity) {
    if (!bytes || n < 10 || n > kKeychainMaxBytes || memcmp(bytes, kKeychainMagic, 8) != 0)
        return -1;
    const unsigned char* b = (const unsigned char*)bytes;
    const int count = (b[8] << 8) | b[9];
    if (count > kKeychainMaxItems || count > capacity)
        return -1;
    int at = 10;
    for (int i = 0; i < count; ++i) {
        KeychainItem& item = items[i];
        if (at + 1 > n)
            return -1;
        item.serviceLength = b[at++];
        item.service = bytes + at;
        at += item.serviceLength;
        // A service length that runs past the end shows up here, before anything is read from that
        // position.
        if (at + 1 > n)
            return -1;
        item.accountLength = b[at++];
        item.account = bytes + at;
        at += item.accountLength;
        if (at + 2 > n)
            return -1;
        // Two-byte numbers have the high byte first: 1 and 44 give 1 * 256 + 44 = 300.
        item.valueLength = (b[at] << 8) | b[at + 1];
        at += 2;
        item.value = bytes + at;
        if (item.valueLength > kKeychainMaxValue || item.valueLength > n - at)
            return -1;
        at += item.valueLength;
        // The names are looked at only now, after the checks above have shown that they lie within
        // the n bytes.
        if (!validName(item.service, item.serviceLength) || !validName(item.account, item.accountLength))
            return -1;
        // Each pair of service and account may occur once; findItem returns the first match, so a
        // second one could never be reached.
        for (int j = 0; j < i; ++j)
            if (items[j].serviceLength == item.serviceLength &&
                items[j].accountLength == item.accountLength &&
                memcmp(items[j].service, item.service, (size_t)item.serviceLength) == 0 &&
                memcmp(items[j].account, item.account, (size_t)item.accountLength) == 0)
                return -1;
    }
    // Bytes left over after the last item make the whole file invalid.
    return at == n ? count : -1;
}

// Writes the layout that ParseKeychain reads and returns its size, or -1. Duplicates are not
// looked for here; storeItem avoids them by searching for the pair before it adds one.
int EncodeKeychain(const KeychainItem* items, int count, char* out, int capacity) {
    if (count < 0 || count > kKeychainMaxItems || capacity < 10)
        return -1;
    memcpy(out, kKeychainMagic, 8);
    out[8] = (char)(count >> 8);
    out[9] = (char)count;
    int at = 10;
    for (int i = 0; i < count; ++i) {
        const KeychainItem& item = items[i];
        if (!validName(item.service, item.serviceLength) || !validName(item.account, item.accountLength) ||
            item.valueLength < 0 || item.valueLength > kKeychainMaxValue)
            return -1;
        // The 4 stands for the two name lengths of one byte each and the two-byte value length.
        // Names of 3 and 5 bytes with a value of 10 take 4 + 3 + 5 + 10 = 22 bytes.
        const int size = 4 + item.serviceLength + item.accountLength + item.valueLength;
        if (size > capacity - at)
            return -1;
        out[at++] = (char)item.serviceLength;
        memcpy(out + at, item.service, (size_t)item.serviceLength);
        at += item.serviceLength;
        out[at++] = (char)item.accountLength;
        memcpy(out + at, item.account, (size_t)item.accountLength);
        at += item.accountLength;
        out[at++] = (char)(item.valueLength >> 8);
        out[at++] = (char)item.valueLength;
        if (item.valueLength > 0)
            memcpy(out + at, item.value, (size_t)item.valueLength);
        at += item.valueLength;
    }
    return at;
}

// The value comes back without a closing zero. False stands alike for an item that is missing, a
// keychain that cannot be loaded and a buffer that is too small; length is 0 in each case.
bool KeychainRead(const char* service, const char* account, char* out, int capacity, int& length) {
    length = 0;
    if (!checkedNames(service, account))
        return false;
    KeychainLock lock;
    if (!loadKeychain())
        return false;
    int i = findItem(service, account);
    if (i < 0) {
        // An item of an older version's own file moves in once; the old file goes only when
        // the keychain holds it.
        char legacy[4096];
        char value[kKeychainMaxValue];
        int n = 0;
        if (!keychainPath(service, account, legacy, (int)sizeof(legacy)) ||
            !readAll(legacy, value, (int)sizeof(value), n))
            return false;
        if (storeItem(service, account, value, n))
            ::unlink(legacy);
        // Tested after the move, so a buffer that is too small does not hold the move up.
        if (n > capacity)
            return false;
        memcpy(out, value, (size_t)n);
        length = n;
        return true;
    }
    const KeychainItem& item = g_keychain.items[i];
    if (item.valueLength > capacity)
        return false;
    memcpy(out, item.value, (size_t)item.valueLength);
    length = item.valueLength;
    return true;
}

bool KeychainStore(const char* service, const char* account, const char* value, int length) {
    if (!checkedNames(service, account) || length < 0 || length > kKeychainMaxValue || (length > 0 && !value))
        return false;
    KeychainLock lock;
    if (!loadKeychain() || !storeItem(service, account, value, length))
        return false;
    char legacy[4096];
    // An old file left behind would bring its outdated value back through KeychainRead if the item
    // were ever missing from the keychain.
    if (keychainPath(service, account, legacy, (int)sizeof(legacy)))
        ::unlink(legacy);
    return true;
}

bool KeychainErase(const char* service, const char* account) {
    if (!checkedNames(service, account))
        return false;
    KeychainLock lock;
    // The old file goes even when the keychain cannot be loaded. If it stayed, the next
    // KeychainRead would miss the item and take it in again from there.
    char legacy[4096];
    if (keychainPath(service, account, legacy, (int)sizeof(legacy)))
        ::unlink(legacy);
    if (!loadKeychain())
        return false;
    const int i = findItem(service, account);
    if (i < 0)
        return true;
    KeychainState& k = g_keychain;
    // Closes the gap and keeps the order: with 4 items, erasing index 1 moves 2 to 1 and 3 to 2.
    // An item that was not there counts as erased, without a save.
    for (int j = i + 1; j < k.count; ++j)
        k.items[j - 1] = k.items[j];
    --k.count;
    return saveKeychain();
}

// getrandom may be interrupted or give fewer bytes than asked, so it is called until all n have
// arrived. On false the buffer may be partly filled.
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

// Writes exactly 36 characters and no closing zero. The kernel's text has lower-case letters and
// is raised to upper case, which matches the digits used further down.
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
    // Sets the version in the high half of byte 6 and the variant in the top two bits of byte 8:
    // 0xAB becomes 0x4B in the first, 0xFF becomes 0xBF in the second.
    bytes[6] = (unsigned char)((bytes[6] & 0x0F) | 0x40);
    bytes[8] = (unsigned char)((bytes[8] & 0x3F) | 0x80);
    static const char digits[] = "0123456789ABCDEF";
    int at = 0;
    for (int i = 0; i < 16; ++i) {
        // Dashes after 4, 6, 8 and 10 bytes give groups of 8, 4, 4, 4 and 12 digits, 32 + 4 = 36
        // characters.
        if (i == 4 || i == 6 || i == 8 || i == 10)
            out36[at++] = '-';
        out36[at++] = digits[bytes[i] >> 4];
        out36[at++] = digits[bytes[i] & 15];
    }
    return true;
}

// The index counts from 0 over both variables together. With LANGUAGE "de:C:en_GB" and LANG
// "fr_FR.UTF-8", index 0 gives "de", 1 gives "en-GB" and 2 gives "fr-FR". The outputs count only
// when the result is true, since an entry passed over on the way is written to them as well.
bool GetPreferredLanguage(int index, char* out, int capacity, int& length) {
    length = 0;
    // The entries of LANGUAGE (":" between them), then LANG; entries naming no language
    // are skipped.
    const char* language = getenv("LANGUAGE");
    for (const char* p = language; p && *p;) {
        // The index goes down only when languageFrom succeeds, so an entry that names no language
        // does not use one up.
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
