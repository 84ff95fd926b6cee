/*
 * Chooses and runs the process that fetches a newer pack. Create takes the factory if one is set,
 * then a process that ends with error -1 if the endpoint is empty, and otherwise a
 * cPackUpdateProcess. That one starts a downloader in its first OnWork, polls it in later ones,
 * and loads the pack file into m_Data when its version is newer.
 */
#include "Catalogue/UpdatePTSDataProcess.h"

#include "App/PlatformUtilities.h"
#include "Catalogue/CatalogueLog.h"
#include "Catalogue/PackDownloader.h"
#include "Qo/SharedConstants.h"

namespace {

cUpdatePTSDataProcess::Factory factory = nullptr;
Qo::String endpoint(Qo::Constants::catalogueEndpoint);
// Bound of the request body.
constexpr int requestBytes = 16384;
// Limits the warning to one for each endpoint setting; SetEndpoint clears it.
bool missingEndpointLogged = false;

} // namespace

cUpdatePTSDataProcess::cUpdatePTSDataProcess(int32_t version)
    : cUpdatePTSDataProcess("cUpdatePTSDataProcess", version) {}

cUpdatePTSDataProcess::cUpdatePTSDataProcess(const char* processName, int32_t version)
    : PlatformLib::Process(Qo::PureString(processName), true), m_Version(version) {}

PlatformLib::PPtr<cUpdatePTSDataProcess> cUpdatePTSDataProcess::Create(int32_t version) {
    if (factory != nullptr)
        return factory(version);
    if (endpoint.isEmpty()) {
        if (!missingEndpointLogged)
            CatalogueLogWarning("catalogue: no catalogue address is set; the catalogue is not updated");
        missingEndpointLogged = true;
        return PlatformLib::PPtr<cUpdatePTSDataProcess>(new cUpdatePTSDataProcess(version));
    }
    return PlatformLib::PPtr<cUpdatePTSDataProcess>(
        new cPackUpdateProcess("cUpdatePTSDataProcess", version, endpoint, "PTSData.qop", requestBytes));
}

void cUpdatePTSDataProcess::SetFactory(Factory f) {
    factory = f;
}

void cUpdatePTSDataProcess::SetEndpoint(const Qo::PureString& url) {
    endpoint.set(url);
    missingEndpointLogged = false;
}

Qo::String cUpdatePTSDataProcess::GetEndpoint() {
    return endpoint;
}

// The base has nothing to download, so the error is set here. Derived processes that do real work
// must override OnStart, as cPackUpdateProcess does.
bool cUpdatePTSDataProcess::OnStart(double) {
    SetError(-1);
    return true;
}

bool cUpdatePTSDataProcess::OnWork(double) {
    return true;
}

cPackUpdateProcess::cPackUpdateProcess(const char* processName, int32_t version, const Qo::PureString& url,
                                       const char* packName, int bodyCapacity)
    : cUpdatePTSDataProcess(processName, version), m_url(url), m_bodyCapacity(bodyCapacity) {
    // Starts at the version asked about, so a run that brings nothing new ends with m_NewVersion
    // equal to m_Version.
    m_NewVersion = version;
    m_packPath = getLibraryPath();
    m_packPath += Qo::ConstString("/");
    m_packPath += Qo::ConstString(packName);
}

cPackUpdateProcess::~cPackUpdateProcess() {
    delete m_downloader;
}

bool cPackUpdateProcess::OnStart(double) {
    return true;
}

bool cPackUpdateProcess::OnWork(double) {
    if (m_step == 0) {
        m_downloader = new cPackDownloader();
        m_downloader->download(m_url, m_packPath, m_Version, m_bodyCapacity);
        m_step = 1;
        return false;
    }
    // The version is raised only after the file was read into m_Data, so a higher m_NewVersion
    // means the bytes are there. Asked with 7, an answer of 9 gives 9 and the data; an answer of 7
    // ends without error and leaves 7.
    const int status = m_downloader->m_status;
    if (status == cPackDownloader::StatusIdle || status == cPackDownloader::StatusDownloading)
        return false;
    if (status == cPackDownloader::StatusFailed)
        SetError(-1);
    else if (m_downloader->m_newVersion >= 0 && m_downloader->m_newVersion > m_Version &&
             LoadWholeFile(m_packPath, m_Data))
        m_NewVersion = m_downloader->m_newVersion;
    delete m_downloader;
    // Cleared so that OnStopped and the destructor do not touch the deleted object.
    m_downloader = nullptr;
    return true;
}

// There is no downloader before the first work step or after the end. A stopped one is deleted
// later by the destructor.
void cPackUpdateProcess::OnStopped() {
    if (m_downloader)
        m_downloader->stopDownload();
}

void cPackUpdateProcess::OnCanceled() {
    OnStopped();
}
