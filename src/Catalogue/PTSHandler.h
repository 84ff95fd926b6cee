#pragma once

// The catalogue: the last catalogue pack that loaded ("PTSData.qop", built in and cached in the
// Library folder) with its preview records, offer-id sets, bundles, configuration record and
// table-download servers, refreshed by an update process once an hour. One instance,
// gPTSHandler; main thread only.

#include "App/CatalogueSeams.h"
#include "Catalogue/BundleDefinition.h"
#include "Catalogue/PreviewTableInfo.h"
#include "Catalogue/UpdatePTSDataProcess.h"
#include "PlatformLib/Event.h"
#include "PlatformLib/ReferenceCountedObject.h"

#include "Qo/Array.h"
#include "Qo/Config.h"
#include "Qo/FileSystem.h"
#include "Qo/String.h"

#include <cstdint>

struct cTournamentInfo {
    int32_t TableContextID = -1;
    int32_t AllTimeLBID = -1;
    int32_t LargeLBID = -1;
};

class PTSHandler : public CatalogueSeams::Catalogue {
public:
    struct sStartTip {
        int32_t Stamp = 0;
        int32_t Quanty = 0;
        Qo::String Key;
        Qo::String TipType;
        int32_t TableID = -1;
        Qo::String ID;
        int32_t ShowToNewUsers = 0;
    };
    struct sEula {
        int32_t Stamp = 0;
        int32_t Quanty = 0;
        Qo::String EulaLink;
        Qo::String PrivacyPolicyLink;
        Qo::String CodeOfConductLink;
    };
    struct sConfig {
        Qo::String GameHTTPLink;
        Qo::String GameHTTPIcon;
        Qo::String FacebookActor;
        sStartTip StartTip;
        sEula EULA;
        int32_t AppVersion = 1;
        int32_t BuyPopupQuanty = 0;
        Qo::String StrServerIP;
        int32_t ServerPort = 0;
        Qo::String GameServerIP;
        Qo::String RegServerIP;
        uint32_t OldGameServerIP = 0;
        uint32_t OldGameServerPort = 0;
        int32_t CrossPromotionEnabled = 0;
        int32_t GameVersion = 56;
        Qo::String BuyInSKU;
    };

    PTSHandler() {}
    ~PTSHandler() override;
    PTSHandler(const PTSHandler&) = delete;
    PTSHandler& operator=(const PTSHandler&) = delete;

    // The configuration's defaults, the built-in pack, then the cached one; the first Update
    // starts a download.
    void Init();
    void CreateDefault();
    bool TryLoadCached();
    bool LoadFromFile(const Qo::PureString& name, bool newerOnly);
    void CreateFromBuffer(const unsigned char* data, int size);
    bool CreateFromFS(Qo::FileSystem& fs, const Qo::PureString& prefix, bool newerOnly);
    void CreateData(Qo::FileSystem* fs, const Qo::PureString& prefix);
    // The hourly update: starts a process when due, takes its result outside a flow change.
    void Update(float dt);
    // Empties everything and puts the state before Init back (tests, exit).
    void Reset();

    int FindOfferIDSet(int contextID) override;
    const cOfferIDSet* offerIDSet(int index) override;
    int previewTableCount() override { return m_PreviewTables.count; }
    cPreviewTableInfo* previewTable(int index) override;
    cTournamentInfo* GetTournamentOfTable(int contextID) const;
    Qo::SharedPointer<cBundleDefinition> FindBundle(const Qo::PureString& name) const;

    // The host a "RegServerIP" of a pack may name (empty: the game configuration's host).
    void SetAllowedRegServerHost(const Qo::PureString& host) { m_AllowedRegServerHost = host; }

    int32_t m_Version = -1;
    double m_NextUpdateTime = 1e10;
    Qo::DynamicArray<Qo::String> m_DLCServers;
    Qo::DynamicArray<cPreviewTableInfo*> m_PreviewTables;
    Qo::DynamicArray<cOfferIDSet*> m_OfferIDSets;
    Qo::DynamicArray<cTournamentInfo*> m_Tournaments;
    PlatformLib::PPtr<cUpdatePTSDataProcess> m_UpdateProcess;
    PlatformLib::Event<void(const Qo::PureString&, Qo::FileSystem&)> m_Loaded;
    sConfig m_Config;
    Qo::DynamicArray<Qo::SharedPointer<cBundleDefinition>> m_Bundles;
    Qo::String m_AllowedRegServerHost;

private:
    void ClearRecords();
    void ReadConfig(const Qo::Config& config);
    void ReadServers(Qo::FileSystem* fs, const Qo::PureString& prefix);
    void TakeRegServerIP(const Qo::PureString& address);
};

extern PTSHandler gPTSHandler;

// A "host:port" address whose host is the given one and whose port is 1 to 65535.
bool IsAcceptedServerAddress(const Qo::PureString& address, const Qo::PureString& host);
