#pragma once

// The push-notification manager: owns the push data ("PushNotifData.qop": one record per
// promotion with its pictures, keys, address, table and start-tip stamp), queues the
// notifications that push payloads and the server-scheduled campaigns ask for, and shows them
// one at a time over the main menu's root screen as picture popups, the picture notice or plain
// boxes. A process that starts once pop-ups are first allowed and then runs for the rest of
// the run; main thread only.

#include "Catalogue/PushReceipt.h"
#include "GUI/GUIQOTexture.h"
#include "PlatformLib/DateTime.h"
#include "PlatformLib/Process.h"
#include "PlatformLib/Singleton.h"

#include "Qo/Array.h"
#include "Qo/Delegate.h"
#include "Qo/String.h"
#include "Qo/Texture.h"

namespace Qo {
class Config;
class FileSystem;
} // namespace Qo
class cGUIMsgBoxInstance;
class cGUIMsgBoxProcess;
class cUpdatePTSDataProcess;

// One promotion of the push data.
struct sUpsellData {
    Qo::String ID;
    int32_t DialogType = 0;
    cGUIQOTexture BackgroundTexture;
    cGUIQOTexture TrailerTexture;
    Qo::String URL;
    int32_t TableID = -1;
    Qo::String TextKey;
    Qo::String HeaderKey;
    int32_t Stamp = 0;
};

// What the manager reads of the rest of the system, replaceable by tests: the server's clock,
// uptime, the server-tuned campaigns, the start tip's key and the bundle store page.
class cPushEnvironment {
public:
    virtual ~cPushEnvironment() {}
    virtual PlatformLib::DateTime ServerTime();
    // Seconds of device uptime (monotonic).
    virtual double Uptime();
    virtual int CampaignCount();
    virtual Qo::String CampaignStart(int n);
    virtual Qo::String CampaignEnd(int n);
    virtual Qo::String CampaignID(int n);
    virtual int CampaignDialogType(int n);
    // The catalogue's start-tip "Key".
    virtual Qo::String StartTipKey();
    // Opens the bundle store page with the parameter; false when there is none.
    virtual bool OpenBundlePage(const Qo::PureString& param);
    // The main menu has been set up once.
    virtual bool MainMenuStarted();
    // A popup layer has the screen (PopupScreenAvailable).
    virtual bool PopupAvailable(const Qo::PureString& screen);
};

class cQPPushNotificationManager : public PlatformLib::Process,
                                   public cPushNotificationQueue,
                                   public PlatformLib::Singleton<cQPPushNotificationManager> {
public:
    enum { kMaxRecords = 256, kMaxQueue = 64 };
    static constexpr float kShowDelay = 2.0f;
    static constexpr float kStartTipLifetime = 20.0f;
    static constexpr double kCampaignInterval = 3600.0;

    struct sNotificationData {
        Qo::String id;
        int32_t tableId = -1;
        Qo::EmbeddedArray<Qo::String, 4> offerIds;
        Qo::String textKey;
        Qo::String upsellId;
        Qo::String url;
        int32_t dialogType = 0;
        int32_t kind = -1;
    };

    cQPPushNotificationManager();
    ~cQPPushNotificationManager() override;

    // Null puts the program's environment back.
    static void SetEnvironment(cPushEnvironment* environment);
    static cPushEnvironment& Environment();

    // Queue operations: each appends one record, goes back to state 0 and sets the pending flag.
    void TableReleased(const Qo::String& id, int tableId, int dialogType, const Qo::String& textKey,
                       const Qo::String& upsellId) override;
    void OpenURL(const Qo::String& id, const Qo::String& textKey, const Qo::String& upsellId) override;
    void Inform(const Qo::String& id, const Qo::String& textKey) override;
    void MultiTableReleased(const Qo::String& id, const Qo::String& textKey,
                            const Qo::EmbeddedArray<Qo::String, 4>& offerIds) override;
    void ShowBundle(const Qo::String& id, const Qo::String& param) override;
    void StartSkillzGame(const Qo::String& id) override;
    void TexturedInform(const Qo::String& id, const Qo::String& upsellId, int dialogType) override;
    void SetStartWithNotification(bool started) override { m_StartedByNotification = started; }

    // Lookups in the push data (first match); null or empty when none.
    sUpsellData* GetUpsellDataByUniqueID(const Qo::PureString& id);
    cGUIQOTexture* GetTextureForNotification(const Qo::PureString& id, int dialogType);
    cGUIQOTexture* GetTrailerTextureForNotification(const Qo::PureString& id, int dialogType);
    Qo::String GetTextKeyForNotification(const Qo::PureString& id, int dialogType);
    Qo::String GetHeaderKeyForNotification(const Qo::PureString& id, int dialogType);

    // The start tip's key, remembered 20 seconds.
    void SetLastStartTipInfo(const Qo::PureString& key);
    bool LastMessageKeyIsStartTipKey();
    // Set while the main menu's root screen is open.
    void SetPopupsEnabled(bool enabled) { m_PopupsEnabled = enabled; }
    bool IsNotificationPending() const { return m_NotificationPending; }

    bool LoadFromFile(const Qo::PureString& path, bool newerOnly);
    void TryLoadCached();
    bool CreateFromFS(Qo::FileSystem& fs, const Qo::PureString& prefix, bool newerOnly);
    void CreateData(Qo::FileSystem* fs, const Qo::PureString& prefix);

    bool OnStart(double dt) override;
    bool OnWork(double dt) override;
    void ShowNotification();

    // The box callbacks of kinds 1 and 2.
    void OnURLDialogClosed(cGUIMsgBoxProcess* box);
    void OnInformDialogClosed(cGUIMsgBoxProcess* box);

    Qo::String m_LastStartTipKey;
    float m_LastStartTipLifetime = 0.0f;
    Qo::String m_LastMessageKey;
    float m_ShowDelay = kShowDelay;
    double m_NextCampaignCheck = 0.0;
    bool m_PopupsEnabled = false;
    bool m_StartedByNotification = false;
    bool m_NotificationPending = false;
    int32_t m_State = 0;
    // What was opened for the record shown last.
    PlatformLib::RCOReference<cGUIMsgBoxInstance> m_OpenedPopup;
    PlatformLib::RCOReference<cGUIMsgBoxProcess> m_OpenedBox;
    Qo::DynamicArray<sUpsellData*> m_Records; // owned
    int32_t m_DataVersion = 0;
    PlatformLib::PPtr<cUpdatePTSDataProcess> m_Download;
    Qo::DynamicArray<sNotificationData> m_Queue;

private:
    sUpsellData* Find(const Qo::PureString& id, int dialogType);
    sNotificationData& Add(const Qo::String& id, int kind);
    void ClearRecords();
    void ReadRecord(const Qo::Config& group, Qo::FileSystem* fs);
    void CheckCampaigns();
    // A plain box with one "CONTINUE" button (its callback may be empty).
    void OpenPlainBox(const Qo::PureString& key, const Qo::Delegate<void(cGUIMsgBoxProcess*)>& onContinue);
    void OpenPopup(cGUIMsgBoxInstance* instance);
    void Drop();
};

// The mend of the campaigns' shown list: an id counts as shown only when it is one whole
// entry of the ";"-terminated list.
bool CampaignShown(const Qo::PureString& shownList, const Qo::PureString& id);
