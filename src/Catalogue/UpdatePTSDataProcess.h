#pragma once

// The catalogue's download process, the portable base: asked for packs newer than a version,
// it ends with the new version and the pack's bytes, or with an error. This platform has no
// catalogue service yet, so the base ends at once with error -1. A factory (tests, a later
// download) replaces what Create makes.

#include "PlatformLib/Process.h"

#include "Qo/Array.h"
#include "Qo/String.h"

#include <cstdint>

class cUpdatePTSDataProcess : public PlatformLib::Process {
public:
    typedef PlatformLib::PPtr<cUpdatePTSDataProcess> (*Factory)(int32_t version);

    explicit cUpdatePTSDataProcess(int32_t version);

    // The platform's process, registered and running from the next tick.
    static PlatformLib::PPtr<cUpdatePTSDataProcess> Create(int32_t version);
    // Null puts the pack download back.
    static void SetFactory(Factory factory);
    // The catalogue service's https address (its path ends in "PTSData/").
    static void SetEndpoint(const Qo::PureString& url);
    static Qo::String GetEndpoint();

    bool OnStart(double dt) override;
    bool OnWork(double dt) override;

protected:
    cUpdatePTSDataProcess(const char* processName, int32_t version);

public:
    int32_t m_Version;         // the version asked about
    int32_t m_NewVersion = -1; // the downloaded pack's version
    Qo::DynamicArray<unsigned char> m_Data;
};

class cPackDownloader;

// The versioned download of one cached pack (the catalogue's, the push data's): one step per
// frame polls its downloader; a newer verified pack is read back whole.
class cPackUpdateProcess : public cUpdatePTSDataProcess {
public:
    // packName: the file in the Library folder; bodyCapacity: the request body's bound.
    cPackUpdateProcess(const char* processName, int32_t version, const Qo::PureString& url,
                       const char* packName, int bodyCapacity);
    ~cPackUpdateProcess() override;

    bool OnStart(double dt) override;
    bool OnWork(double dt) override;
    void OnStopped() override;
    void OnCanceled() override;

private:
    Qo::String m_url;
    Qo::String m_packPath;
    int m_bodyCapacity;
    int m_step = 0;
    cPackDownloader* m_downloader = nullptr;
};
