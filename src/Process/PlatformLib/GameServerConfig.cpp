/*
 * Runs as a step machine. OnWork clears the current package, waits for a load job, publishes what
 * it found, then polls a telemetry parameter for a download, checks the body against the announced
 * MD5 and writes two cache files. SetData is the one place that replaces package, source and hash,
 * under m_lock, which the getters take too. Step 2 is the resting step, and a changed user id
 * sends the machine back to step 0.
 */
#include "PlatformLib/GameServerConfig.h"

#include "PlatformLib/GameServer.h"
#include "PlatformLib/NetworkIO.h"
#include "PlatformLib/System.h"
#include "PlatformLib/TelemetrySink.h"

#include <stdio.h>
#include <unistd.h>

namespace PlatformLib {

namespace {

const char* const LastCacheName = "GameConfigCache_Last.dat";
const char* const DefaultPackageName = "DefaultGameConfig.qop";
const char* const UrlParameter = "Game_config_url";

// The longest name fits the buffer: 16 characters, up to 20 digits, 4 for the ending and the
// terminator make 41 bytes.
Qo::String UserCacheName(uint64_t userId) {
    char name[64];
    snprintf(name, sizeof name, "GameConfigCache_%llu.dat", (unsigned long long)userId);
    return Qo::String(name);
}

Qo::String CachePath(const Qo::PureString& name) {
    return Qo::String(System::Get()->GetExternalCacheFilePath(name));
}

// Changes ASCII letters only and does not depend on the locale, which is enough for hex digits.
char Upper(char c) {
    return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c;
}

} // namespace

GameServerConfig* GameServerConfig::s_instance = nullptr;

GSLoadCachedConfig::GSLoadCachedConfig()
    : Job("GSLoadCachedConfig", CompletionDelegate()), m_source(GSConfigSource_None) {}

void GSLoadCachedConfig::OnRun() {
    // A service destroyed before the job runs gives null here, and the job ends without a package.
    if (GameServerConfig* config = GameServerConfig::GetInstance())
        config->LoadData(m_package, m_source, false);
}

GameServerConfig::GameServerConfig()
    : Service("GameServerConfig", true), m_step(0), m_userId(0), m_source(GSConfigSource_None), m_tries(0) {
    s_instance = this;
}

GameServerConfig::~GameServerConfig() {
    // Cleared only by the instance it points to, so deleting an older service leaves a newer one
    // reachable.
    if (s_instance == this)
        s_instance = nullptr;
}

uint64_t GameServerConfig::CurrentUserId() const {
    GameServer* root = GameServer::GetValid() ? GameServer::Get() : nullptr;
    return root && root->GetConnection().Get() ? root->GetConnection()->GetUserID() : 0;
}

void GameServerConfig::LoadData(RCOReference<DataBuffer>& package, eGSConfigSource& source, bool useLast) {
    // The last-used file is read only when useLast is set and the user id is 0. OnRun passes
    // false, so user 0 reads GameConfigCache_0.dat.
    const Qo::String name = m_userId == 0 && useLast ? Qo::String(LastCacheName) : UserCacheName(m_userId);
    package = LoadFileJob::LoadData(CachePath(name), SecurityHash, false, nullptr);
    if (package.Get()) {
        source = GSConfigSource_Cache;
    } else {
        package = LoadFileJob::LoadData(Qo::String(System::Get()->GetGameDataFilePath(DefaultPackageName)),
                                        SecurityNone, false, nullptr);
        // With neither file the source keeps the caller's value, GSConfigSource_None from the
        // job's constructor, and nothing is saved.
        if (!package.Get())
            return;
        source = GSConfigSource_Default;
    }
    // Run here (this is the load job's own run): the cache job makes the folder when missing.
    RCOReference<SaveFileToCacheJob> save(new SaveFileToCacheJob(LastCacheName, package, SecurityHash));
    save->OnRun();
}

void GameServerConfig::SetData(RCOReference<DataBuffer> package, eGSConfigSource source) {
    bool announce = false;
    {
        ScopedLock<PLock> lock(m_lock);
        // The user id is taken again together with the package, so CheckForNewPackage later
        // compares against the user this package was set for.
        m_userId = CurrentUserId();
        m_package = package;
        m_source = source;
        if (package.Get()) {
            m_packageHash = package->GetMD5HashHex();
            announce = true;
        } else {
            m_packageHash.clear();
        }
    }
    // Triggered after the lock's scope has ended, so listeners do not run with m_lock held. A null
    // package clears the state silently.
    if (announce)
        m_configSourceEvent.Trigger(source, ReadBuffer(PPtr<DataBuffer>(package.Get())));
}

void GameServerConfig::DeleteOldCache() {
    static const char* const oldNames[] = {"GameConfigCache.dat", "GameConfigCache.qop"};
    for (const char* name : oldNames) {
        const Qo::String path = CachePath(name);
        Qo::StringZeroTerminator<256> file(path);
        ::unlink(file.get());
    }
}

eGSConfigSource GameServerConfig::GetSource() {
    ScopedLock<PLock> lock(m_lock);
    return m_source;
}

RCOReference<DataBuffer> GameServerConfig::GetPackage() {
    ScopedLock<PLock> lock(m_lock);
    // The counted reference keeps the caller's package alive when SetData replaces the member.
    return m_package;
}

Qo::String GameServerConfig::GetPackageHash() {
    ScopedLock<PLock> lock(m_lock);
    return m_packageHash;
}

// For "cfg_1A2B.qop" the last "_" is at 3 and the last "." at 8, so the hash starts at 4 and is 8
// - 3 - 1 = 4 long: "1A2B".
bool GameServerConfig::AnnouncedHash(const Qo::PureString& url, Qo::PureString& hash) {
    int underscore = -1;
    int dot = -1;
    for (int i = 0; i < url.getLength(); ++i) {
        if (url.getText()[i] == '_')
            underscore = i;
        else if (url.getText()[i] == '.')
            dot = i;
    }
    // A last dot before the last underscore, as in "a.b_c" (1 and 3), leaves no text to cut out.
    if (underscore < 0 || dot < 0 || dot <= underscore)
        return false;
    hash = url.subString(underscore + 1, dot - underscore - 1);
    return true;
}

bool GameServerConfig::SameHash(const Qo::PureString& a, const Qo::PureString& b) {
    if (a.getLength() != b.getLength())
        return false;
    for (int i = 0; i < a.getLength(); ++i)
        if (Upper(a.getText()[i]) != Upper(b.getText()[i]))
            return false;
    return true;
}

void GameServerConfig::CheckForNewPackage() {
    // A change of user restarts the machine, so the new user's cache is loaded before a download
    // is considered.
    if (m_userId != CurrentUserId()) {
        m_step = 0;
        return;
    }
    const Qo::String url = GetTelemetrySink().GetStrParameterValue(UrlParameter, Qo::PureString());
    if (url.getLength() == 0) {
        Sleep(1.0);
        return;
    }
    Qo::PureString announced;
    if (!AnnouncedHash(url, announced)) {
        // Without a hash the package could not be checked: never fetched.
        if (!(m_loggedRefusal == url)) {
            // Remembered so that the same value is logged once, although step 2 calls this method
            // again and again.
            m_loggedRefusal = url;
            log_network.log_(Qo::LogLevel_ERROR, "game configuration: the address %n announces no hash",
                             HTTPLogName(url));
        }
        return;
    }
    // The current package already has this content, whatever its source, so an up-to-date cache
    // file saves the download.
    if (SameHash(announced, GetPackageHash()))
        return;
    if (!(m_url == url)) {
        // A new address gets its own tries. The same one keeps its count and after five is left
        // alone until the value changes.
        m_url = url;
        m_tries = 0;
    }
    if (m_tries >= MaxTriesPerURL)
        return;
    ++m_tries;
    m_step = 3;
}

bool GameServerConfig::OnWork(double) {
    switch (m_step) {
    case 0:
        // Drops the former package first, so the getters return nothing while the load job runs.
        SetData(nullptr, GSConfigSource_None);
        m_userId = CurrentUserId();
        m_loadJob = new GSLoadCachedConfig();
        WaitForJob(RCOReference<Job>(m_loadJob.Get()), eSubProcessFinishTask::TaskNone,
                   eSubProcessFinishTask::TaskNone, eSubProcessFinishTask::TaskNone);
        m_step = 1;
        return false;
    case 1:
        // After a failed job the empty state from step 0 stays in place.
        if (m_loadJob.Get() && !m_loadJob->HasError())
            SetData(m_loadJob->m_package, m_loadJob->m_source);
        m_loadJob = nullptr;
        m_step = 2;
        [[fallthrough]];
    case 2:
        CheckForNewPackage();
        return false;
    case 3:
        m_download = new IphoneHTTP(m_url, nullptr);
        WaitForProcess(RCOReference<Process>(m_download.Get()), eSubProcessFinishTask::TaskNone,
                       eSubProcessFinishTask::TaskNone, eSubProcessFinishTask::TaskNone,
                       eProcessState::Finished);
        m_step = 4;
        return false;
    case 4: {
        // Taking the reference out of the member releases the finished request on either path
        // below.
        RCOReference<IphoneHTTP> done(m_download);
        m_download = nullptr;
        RCOReference<DataBuffer> body = done.Get() ? done->GetResponseBody() : RCOReference<DataBuffer>();
        Qo::PureString announced;
        const bool ok = done.Get() && !done->HasError() && done->GetResponseCode() == 200 && body.Get() &&
                        AnnouncedHash(m_url, announced) && SameHash(announced, body->GetMD5HashHex());
        if (!ok) {
            log_network.log_(Qo::LogLevel_ERROR, "game configuration: the download from %n failed (try %n)",
                             HTTPLogName(m_url), m_tries);
            // CheckForNewPackage has already counted this try, so after the pause step 2 starts
            // another or gives up at the limit.
            m_step = 2;
            Sleep(RetryPauseSeconds);
            return false;
        }
        SetData(body, GSConfigSource_Server);
        m_step = 5;
        [[fallthrough]];
    }
    case 5:
        DeleteOldCache();
        // The user's file is written here and the last-used file in step 6, one after the other.
        // SetData has just renewed m_userId, so the name belongs to the user of that moment.
        m_saveJob = new SaveFileToCacheJob(UserCacheName(m_userId), GetPackage(), SecurityHash);
        WaitForJob(RCOReference<Job>(m_saveJob.Get()), eSubProcessFinishTask::TaskNone,
                   eSubProcessFinishTask::TaskNone, eSubProcessFinishTask::TaskNone);
        m_step = 6;
        return false;
    case 6:
        m_saveJob = new SaveFileToCacheJob(LastCacheName, GetPackage(), SecurityHash);
        WaitForJob(RCOReference<Job>(m_saveJob.Get()), eSubProcessFinishTask::TaskNone,
                   eSubProcessFinishTask::TaskNone, eSubProcessFinishTask::TaskNone);
        m_step = 2;
        return false;
    default:
        return false;
    }
}

} // namespace PlatformLib
