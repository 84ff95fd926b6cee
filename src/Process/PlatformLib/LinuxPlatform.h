#pragma once

// The Linux side of the platform facilities: the per-user data folder, a keychain stand-in
// (one 0600 file in the data folder holding every item by service and account), random UUIDs, the preferred
// language from the locale environment and the kernel's name and release; the one safe save
// of files and the start-up sweep of what interrupted saves left.
// Text goes through caller buffers so that this layer needs nothing but POSIX.

#include <stddef.h>
#include <sys/types.h>

namespace PlatformLib {
namespace Linux {

// Name of the application's folder under the user's data directory.
extern const char* const kAppFolderName;

// "$XDG_DATA_HOME/<app folder>", else "$HOME/.local/share/<app folder>". Returns the length
// written (no terminator counted, one written), or -1 when no home is known or it does not fit.
int GetDataFolder(char* out, int capacity);

// Creates the folder and its missing parents (new ones with the mode, private by default).
bool MakeFolders(const char* path, unsigned mode = 0700);
// Why files cannot be made in the folder (an errno value: missing, not a folder, not
// writable), or 0 when they can.
int FolderFault(const char* folder);

// The system calls of a safe save, replaceable to inject failures (tests only).
struct SaveFileOperations {
    ssize_t (*write)(int fd, const void* bytes, size_t n);
    int (*fsync)(int fd);
    int (*rename)(const char* from, const char* to);
};
// Null restores the system's own.
void SetSaveFileOperations(const SaveFileOperations* operations);

// The one safe save of the program: writes the bytes to a temporary file of its own in the
// same folder ("<path>.qosave-" and six letters or digits, mode 0600), flushes it, renames it
// over path and flushes the folder. On failure the old file is left as it was and the
// temporary file is removed; a process killed on the way leaves the old file whole and the
// temporary file behind, for RemoveSaveLeftovers.
bool SaveFileAtomically(const char* path, const char* bytes, int n);

// Removes from the folder (not below it) the temporary files that interrupted saves left:
// plain files named as SaveFileAtomically names them. Returns how many went.
int RemoveSaveLeftovers(const char* folder);

// The keychain: "<data folder>/keychain", mode 0600, saved atomically under one lock. An item
// an older version kept in a file of its own ("keychain-<service>-<account>") is moved in at
// its first read, value kept. A damaged file is logged and kept aside as "keychain.damaged";
// its items are then missing.
//
// Reads one value stored under service and account. False when there is none, it cannot be
// read, or it does not fit (capacity bytes at most).
bool KeychainRead(const char* service, const char* account, char* out, int capacity, int& length);
// Stores the value, replacing the old one.
bool KeychainStore(const char* service, const char* account, const char* value, int length);
// Removes the item; true when none is left.
bool KeychainErase(const char* service, const char* account);

// The keychain file's form: "QOKEYCH1", a big-endian 16-bit item count, then per item a
// one-byte length and the service, a one-byte length and the account, a big-endian 16-bit
// length and the value. Names are 1 to 255 bytes without "/" or NUL, values at most
// kKeychainMaxValue bytes; nothing may follow the last item.
enum {
    kKeychainMaxItems = 64,
    kKeychainMaxValue = 1024,
    kKeychainMaxBytes = 8 + 2 + 64 * (2 + 255 + 255 + 2 + 1024)
};
struct KeychainItem {
    const char* service;
    int serviceLength;
    const char* account;
    int accountLength;
    const char* value;
    int valueLength;
};
// The items of a whole, well-formed file (pointing into bytes), or -1.
int ParseKeychain(const char* bytes, int n, KeychainItem* items, int capacity);
// The file's bytes for the items, or -1 when they break the form or do not fit.
int EncodeKeychain(const KeychainItem* items, int count, char* out, int capacity);

// 36 characters in canonical form, upper-case hex digits; from the kernel's random UUID,
// else from the random source. False only when no random bytes can be had.
bool MakeRandomUuid(char* out36);

// The first preferred language: the first entry of LANGUAGE that names one, else LANG;
// without codeset and modifier, "_" turned into "-". False when none names one ("C" and
// "POSIX" name none).
bool GetPreferredLanguage(char* out, int capacity, int& length);
// The preferred language at index (0 first) of the list: the entries of LANGUAGE that name
// one, in order, then LANG, each in the form above. False past the end of the list.
bool GetPreferredLanguage(int index, char* out, int capacity, int& length);

// Fills n bytes from the operating system's random source.
bool GetRandomBytes(void* out, int n);

} // namespace Linux
} // namespace PlatformLib
