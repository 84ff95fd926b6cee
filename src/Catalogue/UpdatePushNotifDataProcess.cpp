/*
 * Sets up the pack download for push data with its own endpoint, file name and body bound, and
 * reads the cached file back. Create gives a process that ends with error -1 when the endpoint is
 * empty; the catalogue's factory and endpoint have no effect here.
 */
#include "Catalogue/UpdatePushNotifDataProcess.h"

#include "App/PlatformUtilities.h"
#include "Catalogue/CatalogueLog.h"
#include "Catalogue/PackDownloader.h"
#include "Qo/SharedConstants.h"

namespace {

Qo::String endpoint(Qo::Constants::pushDataEndpoint);
// Bound of the request body.
constexpr int requestBytes = 4096;
bool missingEndpointLogged = false;
// Shared by the download and loadCachedPushData, so both use the same file.
const char* const packName = "PushNotifData.qop";

// Ends at once with error -1: no push-data address is set.
class cNoPushDataProcess : public cUpdatePTSDataProcess {
public:
    // Asks with version -1 and inherits OnStart, which sets the error; m_NewVersion stays -1.
    cNoPushDataProcess() : cUpdatePTSDataProcess("cUpdatePushNotifDataProcess", -1) {}
};

} // namespace

cUpdatePushNotifDataProcess::cUpdatePushNotifDataProcess(int32_t version, const Qo::PureString& url)
    : cPackUpdateProcess("cUpdatePushNotifDataProcess", version, url, packName, requestBytes) {}

PlatformLib::PPtr<cUpdatePTSDataProcess> cUpdatePushNotifDataProcess::Create(int32_t version) {
    if (endpoint.isEmpty()) {
        if (!missingEndpointLogged)
            CatalogueLogWarning("catalogue: no push-data address is set; push data are not updated");
        missingEndpointLogged = true;
        return PlatformLib::PPtr<cUpdatePTSDataProcess>(new cNoPushDataProcess());
    }
    return PlatformLib::PPtr<cUpdatePTSDataProcess>(new cUpdatePushNotifDataProcess(version, endpoint));
}

void cUpdatePushNotifDataProcess::SetEndpoint(const Qo::PureString& url) {
    endpoint.set(url);
    missingEndpointLogged = false;
}

// The path must be built as in the cPackUpdateProcess constructor, or the downloaded file would
// not be found.
bool loadCachedPushData(Qo::DynamicArray<unsigned char>& data) {
    Qo::String path = getLibraryPath();
    path += Qo::ConstString("/");
    path += Qo::ConstString(packName);
    return LoadWholeFile(path, data);
}
