// Untrusted bytes as downloaded push data: the package, its "version.txt", its "Config.cfg"
// records and their pictures, read by the push manager as it reads a download.

#include "Catalogue/PackFiles.h"
#include "Catalogue/PushNotificationManager.h"

#include "FuzzPackFiles.h"

#include <stddef.h>
#include <stdint.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 20))
        return 0;
    readyPackFileSystem();
    cQPPushNotificationManager* manager = cQPPushNotificationManager::Get();
    manager->m_DataVersion = -1;
    const bool loaded = CataloguePacks::WithMountedPack(
        Qo::PureString("PushNotifData.qop"), data, int(size), [&](Qo::FileSystem& files) {
            return manager->CreateFromFS(files, Qo::PureString("PushNotifData.qop|"), true);
        });
    if (loaded && (manager->m_DataVersion != -1 || manager->m_Records.count != 0))
        fuzzReached();
    if (manager->m_Records.count > cQPPushNotificationManager::kMaxRecords)
        __builtin_trap(); // the records stay within their bound
    for (sUpsellData* record : manager->m_Records)
        manager->GetTextureForNotification(record->ID, record->DialogType);
    return 0;
}
