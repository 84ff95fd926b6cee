#pragma once

// The push data's download: the catalogue's versioned pack download with the file
// "PushNotifData.qop" and the push-data address (a setting, empty by default: then the process
// ends at once with error -1, logged once). Its owner reads the error, the new version and
// GetData once it has finished.

#include "Catalogue/UpdatePTSDataProcess.h"

class cUpdatePushNotifDataProcess : public cPackUpdateProcess {
public:
    // Registered and running from the next tick.
    static PlatformLib::PPtr<cUpdatePTSDataProcess> Create(int32_t version);
    static void SetEndpoint(const Qo::PureString& url);

    // The new package's bytes; empty when nothing new was fetched.
    const Qo::DynamicArray<unsigned char>& GetData() const { return m_Data; }

private:
    cUpdatePushNotifDataProcess(int32_t version, const Qo::PureString& url);
};

// The cached push data read whole; false when it cannot be read.
bool loadCachedPushData(Qo::DynamicArray<unsigned char>& data);
