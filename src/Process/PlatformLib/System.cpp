/*
 * Supplies the language, a device number, descriptive device texts and file paths. The constructor
 * reads the language and document folder, while the device texts are filled on first request and
 * then kept. The device number comes from a stored UUID, made when no usable one is found. Both
 * path methods go through joinPath, which returns an empty path rather than a shortened one.
 */
#include "PlatformLib/System.h"

#include "PlatformLib/LinuxPlatform.h"
#include "PlatformLib/ShellServices.h"
#include "PlatformLib/Utils.h"

#include "Qo/SharedConstants.h"

#include <string.h>
#include <sys/utsname.h>

namespace PlatformLib {

namespace {

const char* const kKeychainAccount = "user";

// Accepts exactly 36 characters: hex digits of either case in groups of 8, 4, 4, 4 and 12, with
// hyphens at 8, 13, 18 and 23.
bool isCanonicalUuid(const char* text, int n) {
    if (n != 36)
        return false;
    for (int i = 0; i < 36; ++i) {
        char c = text[i];
        if (i == 8 || i == 13 || i == 18 || i == 23) {
            if (c != '-')
                return false;
        } else if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f'))) {
            return false;
        }
    }
    return true;
}

Qo::EmbeddedString<1024> joinPath(const Qo::PureString& folder, const char* separator,
                                  const Qo::PureString& name) {
    Qo::EmbeddedString<1024> result;
    if (!IsSafeRelativePath(name))
        return result;
    int folderLength = folder.getText() ? folder.getLength() : 0;
    // Without a folder the separator is dropped too, or "a.bin" would become the absolute path
    // "/a.bin".
    int separatorLength = folderLength > 0 ? (int)strlen(separator) : 0;
    int nameLength = name.getText() ? name.getLength() : 0;
    // The sum is taken in 64 bits so that it cannot overflow before it is compared with the
    // capacity.
    int64_t total = (int64_t)folderLength + separatorLength + nameLength;
    if (total > result.getCapacity())
        return result;
    char* out = result.getBuffer();
    if (folderLength > 0)
        memcpy(out, folder.getText(), (size_t)folderLength);
    if (separatorLength > 0)
        memcpy(out + folderLength, separator, (size_t)separatorLength);
    if (nameLength > 0)
        memcpy(out + folderLength + separatorLength, name.getText(), (size_t)nameLength);
    // The bytes were copied straight into the buffer, so the length has to be set by hand.
    result.setLength((int)total);
    return result;
}

} // namespace

System::System() : m_language("us-en") {
    char language[256];
    int length = 0;
    if (Linux::GetPreferredLanguage(language, (int)sizeof(language), length))
        m_language.format("%n", Qo::PureString(language, length));
    // The folder is read once here, so setDocumentPath must be called before the System is built
    // to affect its paths.
    m_documentPath = getDocumentPath();
}

System::~System() {}

uint64_t System::GetDeviceID() {
    if (m_deviceIdText.getLength() == 0) {
        char stored[64];
        int length = 0;
        const char* service = Qo::Constants::keychainService;
        // A stored value that is not a canonical UUID is treated like a missing one and replaced.
        // If no UUID can be made, the text stays empty and the next call tries again.
        if (Linux::KeychainRead(service, kKeychainAccount, stored, (int)sizeof(stored), length) &&
            isCanonicalUuid(stored, length)) {
            m_deviceIdText.set(stored, length);
        } else {
            char uuid[36];
            if (Linux::MakeRandomUuid(uuid)) {
                // When the store fails the number still serves this run; the next run
                // tries again.
                Linux::KeychainStore(service, kKeychainAccount, uuid, 36);
                m_deviceIdText.set(uuid, 36);
            }
        }
    }
    // Every character counts, hyphens too; only the last 16 survive the 64-bit fold.
    return ParseHex(m_deviceIdText);
}

// Refills all the texts together, whichever getter found its own empty. The getters return
// references to these members, so a later refill also shows through references already handed out.
void System::GetDeviceInfo() {
    struct utsname names;
    if (uname(&names) == 0)
        m_osVersion.format("%n %n", Qo::PureString(names.sysname), Qo::PureString(names.release));
    m_deviceName = getDeviceType();
    m_deviceDetailedInfo = getDeviceType();
    m_gameVersionCode = ::getGameVersionCode();
    m_screenDiagonal = GetScreenDiagonalSize();
}

Qo::String& System::GetOSVersion() {
    if (m_osVersion.getLength() == 0)
        GetDeviceInfo();
    return m_osVersion;
}

Qo::String& System::GetDeviceName() {
    if (m_deviceName.getLength() == 0)
        GetDeviceInfo();
    return m_deviceName;
}

Qo::String& System::GetGameVersionCode() {
    if (m_gameVersionCode.getLength() == 0)
        GetDeviceInfo();
    return m_gameVersionCode;
}

Qo::String& System::GetDeviceDetailedInfo() {
    if (m_deviceDetailedInfo.getLength() == 0)
        GetDeviceInfo();
    return m_deviceDetailedInfo;
}

Qo::String& System::GetScreenDiagonalSizeInInches() {
    if (m_screenDiagonal.getLength() == 0)
        GetDeviceInfo();
    return m_screenDiagonal;
}

Qo::EmbeddedString<1024> System::GetExternalCacheFilePath(const Qo::PureString& name) {
    return joinPath(m_documentPath, "/", name);
}

Qo::EmbeddedString<1024> System::GetGameDataFilePath(const Qo::PureString& name) {
    // The folder already ends in a slash, so the separator is empty: "a.bin" becomes "./a.bin".
    return joinPath(Qo::PureString("./"), "", name);
}

} // namespace PlatformLib
