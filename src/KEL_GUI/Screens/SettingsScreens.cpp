/*
 * Moves values between the options of the settings menus and the user profile. The audio setters
 * also pass the volume on to the mixer, while the effects screen loads copies on activation and
 * writes them back on leaving. The shared base class listens for profile reloads while a screen is
 * shown and decides, through the virtual SaveOnLeave, when to save.
 */
#include "KEL_GUI/Screens/SettingsScreens.h"

#include "App/SmallProcesses.h"
#include "App/UserProfile.h"
#include "App/UserProfileProcesses.h"
#include "KEL_GUI/Components/GUIChooser.h"
#include "KEL_GUI/GUISFX.h"
#include "KEL_GUI/KELGUILog.h"
#include "KEL_GUI/Layers/KELScreenLayer.h"
#include "Qo/Texture.h"
#include "Sound/SfxManager.h"
#include "Table/TableHudLayout.h"

QO_RTI_DEFINE(cSettingsMenuScreen, "cSettingsMenuScreen");
QO_RTI_DEFINE(cAudioSettingsScreen, "cAudioSettingsScreen");
QO_RTI_DEFINE(cPSP2VisualSettingsScreen, "cPSP2VisualSettingsScreen");
QO_RTI_DEFINE(cAFXSettingScreen, "cAFXSettingScreen");
QO_RTI_DEFINE(cAudioSettingsScreenInterface, "cAudioSettingsScreenInterface");
QO_RTI_DEFINE(cPSP2VisualSettingsScreenInterface, "cPSP2VisualSettingsScreenInterface");
QO_RTI_DEFINE(cAFXSettingScreenInterface, "cAFXSettingScreenInterface");

namespace {

// The profile stores "no major pop-ups" as the largest score; the screen shows it as 0.
const int32_t kNoMajorPopups = UserProfileArcadeFXValues::kNoMajorPopups;

// Stores v and, when the mixer plays the voice type at another volume, changes the mixer.
void ApplyVolume(int type, float v) {
    if (sfxManager.volume(type) != v)
        sfxManager.setVolume(type, v);
}

int EntryValue(cGUIChooserBase* chooser, int i) {
    return chooser->m_Options[i].m_Value;
}

// Jumps to the opposite end without carrying a remainder: with 4 options, 4 gives 0 and -1 gives
// 3, but 5 also gives 0. Callers therefore rely on steps of 1 or -1.
int Wrap(int i, int count) {
    if (i >= count)
        return 0;
    if (i < 0)
        return count - 1;
    return i;
}

} // namespace

// ---- shared ----

cSettingsMenuScreen::~cSettingsMenuScreen() {
    // A screen destroyed while still shown would otherwise leave its delegate registered on a dead
    // object. After a normal Deactivated this does nothing.
    ListenToProfile(false);
}

void cSettingsMenuScreen::ListenToProfile(bool on) {
    if (on == m_Listening)
        return;
    PlatformLib::Event<void()>& event = cUserProfileHandler::Get()->loadedEvent;
    if (on)
        event.RegisterEventHandler(
            PlatformLib::Event<void()>::Delegate::create<cSettingsMenuScreen,
                                                         &cSettingsMenuScreen::OnProfileChanged>(*this));
    else
        event.UnregisterEventHandler(this);
    m_Listening = on;
}

void cSettingsMenuScreen::StartActivation() {
    cMenuScreen::StartActivation();
    ListenToProfile(true);
}

// Asked on both halves of a turn: Deactivated then skips the save, and the effects screen's
// StartActivation keeps its copies instead of loading them again.
bool cSettingsMenuScreen::IsTurnDeactivation() const {
    return m_ActivationFlags == cKELScreenLayer::ReactivationFlags;
}

void cSettingsMenuScreen::SaveOnLeave() {
    userProfile.forceWrite(true);
}

void cSettingsMenuScreen::Deactivated() {
    if (!IsTurnDeactivation())
        SaveOnLeave();
    cMenuScreen::Deactivated();
    ListenToProfile(false);
}

// ---- audio ----

void cAudioSettingsScreen::StartActivation() {
    // the music plays while its volume is chosen
    cBackgroundMusicHandler::UnmuteMusic();
    cSettingsMenuScreen::StartActivation();
}

float cAudioSettingsScreen::GetSFXVolume() const {
    return userProfile.sfxVolume();
}

void cAudioSettingsScreen::SetSFXVolume(float v) {
    userProfile.setSfxVolume(v);
    ApplyVolume(SfxManager::Type_Sfx, v);
}

float cAudioSettingsScreen::GetPhysicalSFXVolume() const {
    return userProfile.physicalSfxVolume();
}

void cAudioSettingsScreen::SetPhysicalSFXVolume(float v) {
    userProfile.setPhysicalSfxVolume(v);
    ApplyVolume(SfxManager::Type_PhysicalSfx, v);
}

float cAudioSettingsScreen::GetMusicVolume() const {
    return userProfile.musicVolume();
}

void cAudioSettingsScreen::SetMusicVolume(float v) {
    userProfile.setMusicVolume(v);
    ApplyVolume(SfxManager::Type_Music, v);
}

void cAudioSettingsScreen::PlaySFXSample(int) {
    GetGUISFX().PlaySFX(GetGUISFX().GetSound(KELGUI::SFX_ButtonPress));
}

void cAudioSettingsScreen::PlayPhysicalSFXSample(int) {
    // the lower part of the pool; the voice is not kept
    sfxManager.play(GetGUISFX().GetSound(KELGUI::SFX_Slingshot), 1.0f, SfxManager::Type_PhysicalSfx, false);
}

void cAudioSettingsScreen::OnSliderFocused(int) {
    ActivateButtonLayer(&m_SliderButtonSet);
}

void cAudioSettingsScreen::OnResetFocused(int) {
    ActivateButtonLayer();
}

void cAudioSettingsScreen::OnResetToDefault(int) {
    userProfile.setDefaultVolumes();
    RefreshMenus();
}

// ---- visual ----

int cPSP2VisualSettingsScreen::GetDMSize() const {
    TableHudLayout layout;
    layout.set((unsigned short)(userProfile.tableHudLayout() & 0xFFFF));
    return layout.size;
}

// The size is one field of a packed 16-bit layout word. The stored word is unpacked first so that
// the other layout fields survive the change.
void cPSP2VisualSettingsScreen::SetDMSize(int size) {
    if (size < 0 || size > 3) {
        KELGUILogWarning("visual settings: dot-matrix size %n refused", Qo::fs32(size));
        return;
    }
    TableHudLayout layout;
    layout.set((unsigned short)(userProfile.tableHudLayout() & 0xFFFF));
    layout.size = size;
    userProfile.setTableHudLayout(int(layout.get()));
}

int cPSP2VisualSettingsScreen::GetScreenOrientation() const {
    return userProfile.aaSection().values.screenOrientation;
}

// The profile keeps a single byte, so v has to lie in 0 to 255; 256 would be stored as 0.
void cPSP2VisualSettingsScreen::SetScreenOrientation(int v) {
    userProfile.aaSection().values.screenOrientation = uint8_t(v);
}

void cPSP2VisualSettingsScreen::OnResetToDefault(int) {
    userProfile.aaSection().values.screenOrientation = 0;
    userProfile.resetTableHudLayoutToDefault();
    RefreshMenus();
}

// ---- effects ----

void cAFXSettingScreen::StartActivation() {
    // a device turn keeps the choices made so far; they are saved by the real leave
    if (!IsTurnDeactivation() || !m_Loaded)
        LoadFromProfile();
    cSettingsMenuScreen::StartActivation();
}

void cAFXSettingScreen::LoadFromProfile() {
    m_PopupScore = userProfile.popupScore();
    m_PopupScoreMajor = userProfile.majorPopupScore();
    if (m_PopupScoreMajor == kNoMajorPopups)
        m_PopupScoreMajor = 0;
    m_BallTrail = userProfile.ballTrailEnabled() ? 1 : 0;
    m_IGC = userProfile.competitionNotifyEnabled() ? 1 : 0;
    m_Loaded = true;
}

// m_Loaded guards the profile against members that were never loaded, whose zeros would overwrite
// real settings. Clearing it at the end makes a second save do nothing and forces the next
// activation to load afresh.
void cAFXSettingScreen::SaveToProfile() {
    if (!m_Loaded)
        return;
    userProfile.setPopupScore(m_PopupScore);
    // Reverses the mapping in LoadFromProfile: the menu's 0 goes back as the stored marker, other
    // values go back unchanged.
    userProfile.setMajorPopupScore(m_PopupScoreMajor == 0 ? kNoMajorPopups : m_PopupScoreMajor);
    userProfile.setBallTrailEnabled(m_BallTrail != 0);
    // Without m_SetIGC the stored setting stays as it is, whatever m_IGC holds; the reset follows
    // the same flag.
    if (m_SetIGC)
        userProfile.setCompetitionNotifyEnabled(m_IGC != 0);
    userProfile.forceWrite(true);
    m_Loaded = false;
}

// Takes and returns an option index, not a score. Options above the major score are passed over
// unless that score is 0, meaning no limit. With options 0, 100, 500, 1000 and a major score of
// 500, a step of 1 from index 2 skips 1000, wraps to index 0 and so turns both scores off.
int cAFXSettingScreen::OnPopupScoreStep(int current, int step, cGUIChooserBase* chooser) {
    const int count = chooser != nullptr ? chooser->GetOptionCount() : 0;
    if (count <= 0 || current < 0 || current >= count)
        return current;
    int i = current;
    int v = 0;
    do {
        // Stepping by one visits each option and ends back at current at the latest. A larger step
        // could miss current.
        i = Wrap(i + step, count);
        v = EntryValue(chooser, i);
    } while (i != current && m_PopupScoreMajor != 0 && v > m_PopupScoreMajor);
    // Stored before the refresh so that the menus, and IsMajorPopupScoreDisabled, work with the
    // new score.
    m_PopupScore = v;
    if (v == 0)
        m_PopupScoreMajor = 0;
    RefreshMenus();
    return i;
}

// Counterpart of OnPopupScoreStep: it accepts 0 or a value not below the popup score, and changes
// no member itself. With options 0, 100, 500, 1000 and a popup score of 500, a step of 1 from 1000
// gives index 0, and the next one skips 100 and gives index 2. While the popup score is 0 the
// answer is index 0, whatever current is.
int cAFXSettingScreen::OnMajorPopupScoreStep(int current, int step, cGUIChooserBase* chooser) {
    if (m_PopupScore == 0)
        return 0;
    const int count = chooser != nullptr ? chooser->GetOptionCount() : 0;
    if (count <= 0 || current < 0 || current >= count)
        return current;
    int i = current;
    for (;;) {
        i = Wrap(i + step, count);
        // A full circle without an acceptable option leaves the choice where it was.
        if (i == current)
            return current;
        const int v = EntryValue(chooser, i);
        if (v == 0 || v >= m_PopupScore)
            return i;
    }
}

// The profile is reset first and the copies are then read from it. A refresh alone would still
// show the old copies, and leaving the screen would write them over the defaults.
void cAFXSettingScreen::OnResetToDefault(int) {
    userProfile.resetArcadeFXToDefault(m_SetIGC);
    LoadFromProfile();
    RefreshMenus();
}
