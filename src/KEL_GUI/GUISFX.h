#pragma once

// The menus' sounds: registered once with the sound manager, played on a ring of four voices
// so that quick clicks do not cut each other off, and the menu music. Game code reaches the
// global gGUISFX through the narrow interface of GetGUISFX() (tests put their own behind it).

#include "KEL_GUI/GUICodes.h"
#include "Sound/SfxManager.h"

class cGUISFXInterface {
public:
    virtual ~cGUISFXInterface() {}
    virtual void PlaySFX(int sound) = 0;
    virtual bool IsSFXPlaying(int sound) const = 0;
    virtual void StartMenuMusic() = 0;
    virtual void CheckMenuMusic() = 0;
    virtual void StopMenuMusic() = 0;
    virtual void LoadMenuMusicIfNotLoaded() = 0;
    // The sound id of a field (KELGUI::SFX_...), -1 for none.
    virtual int GetSound(int field) const = 0;
};

class cGUISFX : public cGUISFXInterface {
public:
    static constexpr int kSlotCount = 4;

    // The sound ids, in field order (KELGUI::SFX_...).
    int m_Sounds[KELGUI::SFX_Count];
    SfxInstance m_MusicVoice;
    bool m_MusicWanted = false;
    SfxInstance m_Slots[kSlotCount];
    int m_NextSlot = 0;
    int m_Initialised = 0;

    cGUISFX();

    // Registers the sounds with the sound manager (their files load with the next load pass).
    void Initialize();
    // Plays a sound on the voice ring; the id is not tested (-1 plays nothing there).
    void PlaySFX(int sound) override;
    bool IsSFXPlaying(int sound) const override;
    void StartMenuMusic() override;
    void CheckMenuMusic() override;
    void StopMenuMusic() override;
    void LoadMenuMusicIfNotLoaded() override;
    int GetSound(int field) const override;
    // Stops every voice and forgets the sounds (the program's exit, tests).
    void Reset();

private:
    int AddWave(const char* name, int fallback);
};

extern cGUISFX gGUISFX;

// What game code plays through: gGUISFX unless a test has set another.
cGUISFXInterface& GetGUISFX();
// Null: gGUISFX again.
void SetGUISFX(cGUISFXInterface* sfx);
