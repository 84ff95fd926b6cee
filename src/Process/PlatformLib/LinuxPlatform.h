#pragma once

// The Linux side of the platform facilities: the per-user data folder, a keychain stand-in
// (one 0600 file per service and account in the data folder), random UUIDs, the preferred
// language from the locale environment and the kernel's name and release.
// Text goes through caller buffers so that this layer needs nothing but POSIX.

namespace PlatformLib {
namespace Linux {

// Name of the application's folder under the user's data directory.
extern const char* const kAppFolderName;

// "$XDG_DATA_HOME/<app folder>", else "$HOME/.local/share/<app folder>". Returns the length
// written (no terminator counted, one written), or -1 when no home is known or it does not fit.
int GetDataFolder(char* out, int capacity);

// Creates the folder and its missing parents (new ones with mode 0700).
bool MakeFolders(const char* path);

// Writes the bytes to path through a temporary file in the same folder: flushed, renamed
// over the old file, folder flushed. The file gets mode 0600. On failure the old file stays.
bool SaveFileAtomically(const char* path, const char* bytes, int n);

// Reads one value stored under service and account. False when there is none, it cannot be
// read, or it does not fit (capacity bytes at most).
bool KeychainRead(const char* service, const char* account, char* out, int capacity, int& length);
// Stores the value, replacing the old one.
bool KeychainStore(const char* service, const char* account, const char* value, int length);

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
