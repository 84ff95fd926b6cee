#pragma once

// Facts about the device and the installation, and the application's life-cycle events.

#include "PlatformLib/Event.h"
#include "PlatformLib/Singleton.h"

#include "Qo/String.h"

#include <stdint.h>

namespace PlatformLib {

class System : public Singleton<System> {
public:
    System();
    ~System() override;

    // Triggered by the application shell when the application has entered the background,
    // and when it is about to enter the foreground.
    Event<void()> EnterBackgroundEvent;
    Event<void()> EnterForegroundEvent;

    // A number that stays the same for this device while its keychain item lives: the hex
    // fold of the stored UUID text.
    uint64_t GetDeviceID();

    void GetDeviceInfo();
    Qo::String& GetOSVersion();
    Qo::String& GetDeviceName();
    Qo::String& GetGameVersionCode();
    Qo::String& GetDeviceDetailedInfo();
    Qo::String& GetScreenDiagonalSizeInInches();

    // "<document path>/<name>", or the name alone without a document path. Empty for an
    // absolute name, a ".." part, a NUL or a result longer than the capacity.
    Qo::EmbeddedString<1024> GetExternalCacheFilePath(const Qo::PureString& name);
    // "./<name>", with the same checks.
    Qo::EmbeddedString<1024> GetGameDataFilePath(const Qo::PureString& name);

    const Qo::String& GetDocumentPath() const { return m_documentPath; }
    const Qo::String& GetLanguage() const { return m_language; }
    // The UUID text behind the device identifier (empty until GetDeviceID).
    const Qo::String& GetDeviceIDText() const { return m_deviceIdText; }

private:
    Qo::String m_osVersion;
    Qo::String m_deviceName;
    Qo::String m_gameVersionCode;
    Qo::String m_deviceDetailedInfo;
    Qo::String m_screenDiagonal;
    Qo::String m_documentPath;

public:
    // Read directly by the game-server client, which sends it at sign-in.
    Qo::String m_language;

private:
    Qo::String m_deviceIdText;
};

} // namespace PlatformLib
