/*
 * Runs small start-up processes and hooks that mostly forward to the shell through Seams::current.
 * The tutorial offer holds the real logic: its OnWork is polled and moves from state to state by
 * asking a TutorialHost, whose default methods call the online, GUI and telemetry seams, while the
 * choice goes into the user profile. The volume pair and the base-table facts stand apart from it.
 */
#include "App/SmallProcesses.h"

#include "App/ShellSeams.h"
#include "App/UserProfile.h"

namespace {
constexpr int kBaseTableContextId = 21;
}

cIntroduceVibrationFeatureAtStartUp::cIntroduceVibrationFeatureAtStartUp()
    : Process("cIntroduceVibrationFeatureAtStartUp", true) {}

bool cIntroduceVibrationFeatureAtStartUp::OnWork(double) {
    return true;
}

cQPSkillzGameProcess::cQPSkillzGameProcess() : Process("cSkillzGameProcess", true) {}

bool cQPSkillzGameProcess::OnWork(double) {
    return false;
}

bool TutorialHost::TutorialEnabled() {
    return Seams::current.online->tutorialEnabled();
}

bool TutorialHost::TutorialForced() {
    return Seams::current.online->tutorialForced();
}

void TutorialHost::ShowQuestion(const Qo::PureString& textKey, const Qo::PureString& yesKey,
                                const Qo::PureString& noKey) {
    m_box = Seams::current.guiFrame->showQuestion(textKey, yesKey, noKey);
}

int TutorialHost::QuestionResult() {
    return Seams::current.guiFrame->questionCloseEvent(m_box);
}

void TutorialHost::ActivateTutorialLayer() {
    Seams::current.guiFrame->activateTutorialLayer(Qo::PureString("Tutorial"), Qo::PureString("Button"));
}

bool TutorialHost::TutorialLayerActive() {
    return Seams::current.guiFrame->tutorialLayerActive(Qo::PureString("Tutorial"));
}

void TutorialHost::TutorialSkipped() {
    Seams::current.telemetry->tutorialSkipped();
}

cTutorialProcess::cTutorialProcess(TutorialHost& host) : Process("cTutorialProcess", true), m_host(host) {}

// m_host is bound to this object's own member, so a copied process would still refer to the first
// one's host.
cTutorialProcess::cTutorialProcess(Qo::Delegate<void()> startGame)
    : Process("cTutorialProcess", true), m_ownHost(startGame), m_host(m_ownHost) {}

void cTutorialProcess::OnTutorialOk() {
    m_state = 2;
    userProfile.aaSection().values.tutorialDone = 1;
    m_host.ActivateTutorialLayer();
}

void cTutorialProcess::OnTutorialCancel() {
    m_state = 3;
    userProfile.aaSection().values.tutorialDone = 1;
    m_host.TutorialSkipped();
}

// States: 0 not started, 1 question open, 2 tutorial layer showing, 3 settled. The blocks are
// separate ifs, so one call can pass through several: a forced tutorial goes 0, 3, 2 and, when no
// layer is active, on to StartGame in the same call.
bool cTutorialProcess::OnWork(double) {
    if (m_state == 0) {
        // Settled unless the offer below is due and enabled, which then sets 1 or 2.
        m_state = 3;
        if (userProfile.aaSection().values.tutorialDone != 1 && m_host.TutorialEnabled()) {
            if (m_host.TutorialForced()) {
                OnTutorialOk();
            } else {
                m_state = 1;
                m_host.ShowQuestion("FIRST_START_TUTORIAL", "GUI_YES", "GUI_NO");
            }
        }
    }
    if (m_state == 1) {
        const int answer = m_host.QuestionResult();
        if (answer < 0)
            return false;
        if (answer == 0)
            OnTutorialOk();
        else
            OnTutorialCancel();
    }
    if (m_state == 2) {
        if (m_host.TutorialLayerActive())
            return false;
        m_state = 3;
    }
    // The choice is saved at once so a declined offer is not made again.
    userProfile.forceWrite();
    m_host.StartGame();
    return true;
}

// Pair each call with RestoreVolumes before storing again: a second store would remember the 0 set
// here as the music volume.
void cOrskAdSystem::StoreVolumes() {
    mMusicVolume = userProfile.musicVolume();
    mSfxVolume = userProfile.sfxVolume();
    userProfile.setMusicVolume(0);
    if (Seams::current.sound->musicVolume() != 0)
        Seams::current.sound->setMusicVolume(0);
}

void cOrskAdSystem::RestoreVolumes() {
    userProfile.setMusicVolume(mMusicVolume);
    userProfile.setSfxVolume(mSfxVolume);
}

void cBackgroundMusicHandler::UnmuteMusic() {
    Seams::current.sound->unmuteMusic();
}

bool IsBaseTable(int contextId) {
    return contextId == kBaseTableContextId;
}

Qo::DynamicArray<int> GetBaseTables() {
    Qo::DynamicArray<int> tables;
    tables.add(kBaseTableContextId);
    return tables;
}
