/*
 * Collects the folders the program saves into and has the platform library remove interrupted
 * saves' files from each distinct one, adding up the counts. Folders that cannot be determined
 * stay empty and are skipped.
 */
#include "App/SaveLeftovers.h"

#include "App/PlatformUtilities.h"
#include "PlatformLib/LinuxPlatform.h"
#include "PlatformLib/ShellServices.h"

#include <cstring>

int removeSaveLeftovers() {
    Qo::String folders[5];
    folders[0] = getDocumentPath();
    if (folders[0].getLength() > 0) {
        folders[1] = folders[0];
        // Joined by hand because getLibraryPath would create the folder; xdgAppFolder is used
        // below for the same reason.
        folders[1] += Qo::PureString("/Library");
    }
    char data[4096];
    const int n = PlatformLib::Linux::GetDataFolder(data, int(sizeof(data)));
    if (n > 0)
        folders[2] = Qo::String(data, n);
    folders[3] = xdgAppFolder("XDG_CACHE_HOME", ".cache");
    folders[4] = xdgAppFolder("XDG_CONFIG_HOME", ".config");
    int removed = 0;
    for (int i = 0; i < 5; ++i) {
        const int length = folders[i].getLength();
        if (length == 0 || length >= 4096)
            continue;
        // Two settings may name one folder, for instance equal XDG_CACHE_HOME and XDG_CONFIG_HOME,
        // and it is then swept once. The comparison is by spelling only.
        bool seen = false;
        for (int j = 0; j < i; ++j)
            seen = seen || folders[j] == folders[i];
        if (seen)
            continue;
        char folder[4096];
        std::memcpy(folder, folders[i].getText(), size_t(length));
        folder[length] = 0;
        removed += PlatformLib::Linux::RemoveSaveLeftovers(folder);
    }
    if (removed > 0 && log_platform.isEnabled(Qo::LogLevel_NOTICE))
        log_platform.log_(Qo::LogLevel_NOTICE, "removed %n temporary files of interrupted saves", removed);
    return removed;
}
