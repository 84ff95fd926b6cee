#pragma once

// Keeps one game-configuration package per game-server user current: from the user's cache
// file, else the default package of the game data, else a download the server announces
// through the "Game_config_url" parameter, whose file name carries the package's MD5 after
// its last "_". Every package that becomes current is announced with its source.

#include "PlatformLib/DataBuffer.h"
#include "PlatformLib/Event.h"
#include "PlatformLib/HTTP.h"
#include "PlatformLib/Job.h"
#include "PlatformLib/PLock.h"
#include "PlatformLib/SaveFileJob.h"
#include "PlatformLib/Service.h"

#include "Qo/String.h"

#include <stdint.h>

namespace PlatformLib {

enum eGSConfigSource : int {
    GSConfigSource_None = 0,
    GSConfigSource_Default = 1,
    GSConfigSource_Cache = 2,
    GSConfigSource_Server = 3,
};

class GSLoadCachedConfig : public Job {
public:
    GSLoadCachedConfig();
    void OnRun() override;

    RCOReference<DataBuffer> m_package;
    eGSConfigSource m_source;
};

class GameServerConfig : public Service {
public:
    // Tries per announced URL value, and the pause after a failed one.
    static constexpr int MaxTriesPerURL = 5;
    static constexpr double RetryPauseSeconds = 10.0;

    GameServerConfig();
    ~GameServerConfig() override;

    // The one instance the game-server root made, or null.
    static GameServerConfig* GetInstance() { return s_instance; }

    Event<void(eGSConfigSource, ReadBuffer)> m_configSourceEvent;

    void LoadData(RCOReference<DataBuffer>& package, eGSConfigSource& source, bool useLast);
    void SetData(RCOReference<DataBuffer> package, eGSConfigSource source);
    void DeleteOldCache();

    bool OnWork(double dt) override;

    eGSConfigSource GetSource();
    RCOReference<DataBuffer> GetPackage();
    Qo::String GetPackageHash();
    int GetStep() const { return m_step; }

    // The hash a URL announces (the text between its last "_" and its last "."); false when it
    // announces none.
    static bool AnnouncedHash(const Qo::PureString& url, Qo::PureString& hash);
    // Equal ignoring the case of ASCII letters.
    static bool SameHash(const Qo::PureString& a, const Qo::PureString& b);

private:
    void CheckForNewPackage();
    uint64_t CurrentUserId() const;

    static GameServerConfig* s_instance;

    int m_step;
    uint64_t m_userId;
    eGSConfigSource m_source;
    RCOReference<GSLoadCachedConfig> m_loadJob;
    RCOReference<SaveFileToCacheJob> m_saveJob;
    RCOReference<IphoneHTTP> m_download;
    RCOReference<DataBuffer> m_package;
    Qo::String m_packageHash;
    PLock m_lock;
    // The URL value being tried, the tries it had, and the hash it announced.
    Qo::String m_url;
    int m_tries;
    Qo::String m_loggedRefusal;
};

} // namespace PlatformLib
