#pragma once

// The catalogue's download process, the portable base: asked for packs newer than a version,
// it ends with the new version and the pack's bytes, or with an error. This platform has no
// catalogue service yet, so the base ends at once with error -1. A factory (tests, a later
// download) replaces what Create makes.

#include "PlatformLib/Process.h"

#include "Qo/Array.h"

#include <cstdint>

class cUpdatePTSDataProcess : public PlatformLib::Process {
public:
    typedef PlatformLib::PPtr<cUpdatePTSDataProcess> (*Factory)(int32_t version);

    explicit cUpdatePTSDataProcess(int32_t version);

    // The platform's process, registered and running from the next tick.
    static PlatformLib::PPtr<cUpdatePTSDataProcess> Create(int32_t version);
    // Null puts the base back.
    static void SetFactory(Factory factory);

    bool OnStart(double dt) override;
    bool OnWork(double dt) override;

    int32_t m_Version;         // the version asked about
    int32_t m_NewVersion = -1; // the downloaded pack's version
    Qo::DynamicArray<unsigned char> m_Data;
};
