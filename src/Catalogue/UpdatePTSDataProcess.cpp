#include "Catalogue/UpdatePTSDataProcess.h"

namespace {

cUpdatePTSDataProcess::Factory factory = nullptr;

} // namespace

cUpdatePTSDataProcess::cUpdatePTSDataProcess(int32_t version)
    : PlatformLib::Process(Qo::PureString("cUpdatePTSDataProcess"), true), m_Version(version) {}

PlatformLib::PPtr<cUpdatePTSDataProcess> cUpdatePTSDataProcess::Create(int32_t version) {
    if (factory != nullptr)
        return factory(version);
    return PlatformLib::PPtr<cUpdatePTSDataProcess>(new cUpdatePTSDataProcess(version));
}

void cUpdatePTSDataProcess::SetFactory(Factory f) {
    factory = f;
}

bool cUpdatePTSDataProcess::OnStart(double) {
    SetError(-1);
    return true;
}

bool cUpdatePTSDataProcess::OnWork(double) {
    return true;
}
