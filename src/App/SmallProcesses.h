#pragma once

// Small shell pieces: the first-start tutorial offer, the vibration introduction (nothing to introduce here),
// the outside competition service's game (never present, so it never finishes), the ad system's volume store
// and restore, the music unmute hook and the base-table facts of the edition.

#include "PlatformLib/Process.h"

#include "Qo/Array.h"
#include "Qo/Delegate.h"
#include "Qo/String.h"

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

// What the first-start tutorial offer needs of the menu screen that asked for it, the online
// configuration, the message box and the "Tutorial" layer; polled by cTutorialProcess. The
// defaults are the real ones through the shell's seams; StartGame calls the menu screen's.
class TutorialHost {
public:
    explicit TutorialHost(Qo::Delegate<void()> startGame = Qo::Delegate<void()>()) : m_startGame(startGame) {}
    virtual ~TutorialHost() {}
    virtual bool TutorialEnabled();
    virtual bool TutorialForced();
    virtual void ShowQuestion(const Qo::PureString& textKey, const Qo::PureString& yesKey,
                              const Qo::PureString& noKey);
    // -1 while the question is open, 0 yes, anything else no.
    virtual int QuestionResult();
    // Activates the "Tutorial" layer with "Button".
    virtual void ActivateTutorialLayer();
    // False once the layer is done, and when there is no tutorial layer to wait for.
    virtual bool TutorialLayerActive();
    virtual void TutorialSkipped();
    virtual void StartGame() { m_startGame(); }

private:
    Qo::Delegate<void()> m_startGame;
    int m_box = 0;
};

class cTutorialProcess : public PlatformLib::Process {
public:
    // The host is the caller's and outlives the process.
    explicit cTutorialProcess(TutorialHost& host);
    // The menu screen's StartGame; the process keeps a host of its own.
    explicit cTutorialProcess(Qo::Delegate<void()> startGame);
    bool OnWork(double dt) override;
    int GetState() const { return m_state; }

private:
    void OnTutorialOk();
    void OnTutorialCancel();
    TutorialHost m_ownHost;
    TutorialHost& m_host;
    int m_state = 0;
};

// The edition's one base table.
bool IsBaseTable(int contextId);
Qo::DynamicArray<int> GetBaseTables();
