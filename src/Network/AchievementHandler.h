#pragma once

// The game's one keeper of achievements. For the signed-in player it caches which ids the
// player service holds, looking each known id up once (one at a time, one step a tick) after a
// pause that follows every change of player; it reports the achievements the game earns and
// announces each one once per player. A mark is set only once the service holds the
// achievement (a check found it or a report was accepted), so an achievement whose report
// failed is reported again the next time it is earned.

#include "App/SocialSeams.h"
#include "Network/GameCenterProcesses.h"
#include "Network/SocialTrophyGroup.h"
#include "PlatformLib/Event.h"
#include "PlatformLib/OnlineID.h"
#include "PlatformLib/Service.h"
#include "PlatformLib/Singleton.h"

#include "Qo/Array.h"

#include <cstdint>

class cVudavivAchievementHandler : public PlatformLib::Service,
                                   public PlatformLib::Singleton<cVudavivAchievementHandler> {
public:
    struct sAchiInfo {
        int32_t id = 0;
        uint8_t unlocked = 0;
        // The unlock and telemetry events went out for this player.
        uint8_t announced = 0;
    };
    enum { kUserLoggedIn = 1, kUserLoggedOut = 2, kUserChanged = 3 };

    cVudavivAchievementHandler();
    ~cVudavivAchievementHandler() override;

    // Reads the trophy groups of "game_cfg.qop|SocialTrophyList.cfg" (a missing or faulty
    // file leaves none) and uploads their pictures.
    void Init();
    void Init(const Qo::PureString& file, Qo::FileSystem* fs);
    void InitFullGame(bool unused = false);
    bool IsEnabled() const { return m_Enabled; }
    // Enabled, and a player signed in with internet.
    bool AchievementsEnabled() const;
    // The cached mark; an id not yet known is registered (locked) so that a check runs for it.
    bool IsAchivementUnlocked(int32_t id);
    // Reports the achievement every time; the first time for this player it is announced.
    void SetUnlocked(int32_t id);
    void SetUnlockedIfNot(int32_t id);
    // Every mark cleared and the checks started over.
    void Reset();

    int GetTrophyGroupCount() const { return m_TrophyGroups.getCount(); }
    cVudavivSocialTrophyGroup* GetTrophyGroup(int i) const { return m_TrophyGroups[i]; }
    // The groups as the screens see them, by the same index.
    const SocialTrophyGroup& GetSeamGroup(int i) const { return m_SeamGroups[i]; }
    int FindSocialTrophyGrp(int id) const;

    int32_t GetChangeCounter() const { return m_ChangeCounter; }
    int GetEntryCount() const { return m_Entries.getCount(); }
    const sAchiInfo& GetEntry(int i) const { return m_Entries[i]; }

    bool OnStart(double dt) override;
    bool OnWork(double dt) override;
    void OnUserEvent(int kind);

    PlatformLib::Event<void(int)> m_UnlockEvent;

    // Tests only: stops, unregisters and forgets the instance.
    static void ResetForTests();

private:
    struct sReport {
        int32_t id;
        PlatformLib::RCOReference<cVudavivUnlockAchievement> process;
    };
    int FindEntry(int32_t id) const;
    void OnAchievementsLoaded() { Reset(); }

    int32_t m_ChangeCounter = 0;
    PlatformLib::OnlineID m_Player;
    PlatformLib::OnlineID m_ResetPlayer;
    float m_CheckDelay = 0.0f;
    Qo::DynamicArray<sAchiInfo> m_Entries;
    int32_t m_NextCheck = 0;
    PlatformLib::RCOReference<cVudavivCheckAchiProcess> m_RunningCheck;
    Qo::DynamicArray<sReport> m_Reports;
    Qo::DynamicArray<cVudavivSocialTrophyGroup*> m_TrophyGroups;
    Qo::DynamicArray<SocialTrophyGroup> m_SeamGroups;
    bool m_Enabled = false;
    PlatformLib::EventHandler<void(int)> m_UserHandler;
};
