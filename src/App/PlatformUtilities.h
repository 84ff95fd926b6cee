#pragma once

// What the shell needs of the device on Linux: the library, caches and user-defaults
// folders, a stable device identifier, the physical memory, backup
// exclusion, one launcher that hands web addresses to the desktop, and pings sent from a worker. Addresses
// from the catalogue and the configuration reach the launcher only after a check, and never through a shell.

#include "Qo/Log.h"
#include "Qo/String.h"

extern Qo::Log log_platform;

// "<documents>/Library": downloaded tables and cached packs. Empty without documents.
Qo::String getLibraryPath();
// "$XDG_CACHE_HOME/<app folder>", else "$HOME/.cache/<app folder>".
Qo::String getLibraryCachesPath();
// "$XDG_CONFIG_HOME/<app folder>", else "$HOME/.config/<app folder>".
Qo::String getUserDefaultsPath();

// "$<variable>/<app folder>" when the variable holds an absolute path, else
// "$HOME/<fallback>/<app folder>"; empty when neither is known. Nothing is created.
Qo::String xdgAppFolder(const char* variable, const char* fallback);

// A UUID made the first time and kept in the user-defaults file (0600, saved atomically),
// so every call and every later run give the same one. Empty when it can be neither read
// nor made.
Qo::String getDeviceUID();

// Physical memory in MiB from the kernel's memory statistics; 1 (logged "Failed to fetch
// vm statistics") when they cannot be read.
int GetTotalMemory();
// The statistics file GetTotalMemory reads (tests point it at a fake one); empty restores
// "/proc/meminfo".
void setMemInfoPath(const Qo::PureString& path);

// Nothing is backed up behind the player's back here: the path is only normalised.
void setSkipBackup(Qo::ConstString path);

// Hands a checked address to the desktop. The default starts "xdg-open" directly (no
// shell) and does not wait for it.
class UrlLauncher {
public:
    virtual ~UrlLauncher() {}
    // False when nothing could be started.
    virtual bool launch(const char* url);
    // A file the program carries (an absolute path), opened the same way.
    virtual bool launchFile(const char* path);
};
// Replaces the launcher (null puts the default back); the caller keeps it.
void setUrlLauncher(UrlLauncher* launcher);
UrlLauncher& urlLauncher();

// Longest address the launcher is given.
constexpr int maxUrlLength = 2048;
// An http or https address of bounded length without control characters or spaces.
bool isLaunchableUrl(const char* url);

// Each checks the address and hands it to the system features (`cOSFeatures`), which open only
// https addresses of allowed hosts; anything else is refused and logged. False when refused or
// nothing started.
bool openURL(const char* url);
bool PlayYoutube(const char* url);
// Asks the address (http or https, checked like every launched address) once and ignores
// the answer: a GET that bypasses caches, on a worker queue, with a 10 s time-out and the
// peer's certificate and host name checked. Returns at once; false when refused.
bool PingURL(const char* url);

// The time-out of one ping, in seconds.
constexpr int kPingTimeoutSeconds = 10;

// Rating the game, through the system features (nothing opens here; logged once).
bool rate();

// Base64 of RFC 4648 over the engine's coder, without line breaks.
class Base64 {
public:
    static Qo::String encode(const void* bytes, int length);
    // False when the text's length is not a multiple of 4 or it is not Base64.
    static bool decode(const Qo::PureString& text, Qo::String& out);
};

// Opens a link the GUI names (checked like every address).
void openLink(const char* url);
// Shows a table's trailer (-1: the active table); without one, a message box with the
// table's coming-soon text, or "COMING_SOON_MESSAGE" for an unknown table.
void watchTrailer(int contextId);
