#pragma once

// Small shell pieces: the vibration introduction (nothing to introduce here), the outside
// competition service's game (never present, so it never finishes), the ad system's volume
// store and restore, the music unmute hook and the base-table facts of the edition.

#include "PlatformLib/Process.h"

#include "Qo/Array.h"

class cIntroduceVibrationFeatureAtStartUp : public PlatformLib::Process {
public:
    cIntroduceVibrationFeatureAtStartUp();
    bool OnWork(double dt) override;
};

class cQPSkillzGameProcess : public PlatformLib::Process {
public:
    cQPSkillzGameProcess();
    bool OnWork(double dt) override;

private:
    int m_state = 0;
};

class cOrskAdSystem {
public:
    // Remembers the profile's volumes and silences the music.
    void StoreVolumes();
    // Writes the remembered volumes back into the profile.
    void RestoreVolumes();
    void showInterstitialAd() {}
    void OnGameFinished(int score) { (void)score; }

private:
    float mMusicVolume = 0;
    float mSfxVolume = 0;
};

// The background music's hook: lets the music play again after something muted it.
class cBackgroundMusicHandler {
public:
    static void UnmuteMusic();
};

// The edition's one base table.
bool IsBaseTable(int contextId);
Qo::DynamicArray<int> GetBaseTables();
