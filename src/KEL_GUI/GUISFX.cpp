/*
 * Loads the GUI's sound waves into a table indexed by the KELGUI sound fields, plays effects
 * through a ring of voice slots, and keeps one separate voice for the menu music. Initialize fills
 * the table, callers turn a field into a wave index with GetSound, and PlaySFX and IsSFXPlaying
 * work on that index, not on the field. Music follows a wanted flag that CheckMenuMusic acts on.
 * An index of -1 means no wave.
 */
#include "KEL_GUI/GUISFX.h"

#include "App/Applet.h"

#include <cstring>

cGUISFX gGUISFX;

namespace {
cGUISFXInterface* installed = nullptr;
} // namespace

cGUISFXInterface& GetGUISFX() {
    return installed != nullptr ? *installed : gGUISFX;
}

// Stores the pointer without taking ownership, so the object must outlive its use here; null
// brings back gGUISFX.
void SetGUISFX(cGUISFXInterface* sfx) {
    installed = sfx;
}

cGUISFX::cGUISFX() {
    for (int& sound : m_Sounds)
        sound = -1;
}

int cGUISFX::AddWave(const char* name, int fallback) {
    return sfxManager.addWave(Qo::PureString(name, int(std::strlen(name))), SfxStyle_Gui, fallback);
}

// Order matters: a fallback is read from an entry filled earlier, so SFX_PageTurn must precede
// SFX_PageTurn4, which must precede SFX_PageTurn4R.
void cGUISFX::Initialize() {
    using namespace KELGUI;
    m_Sounds[SFX_Failed] = AddWave("failed", -1);
    m_Sounds[SFX_Failed02] = AddWave("failed02", -1);
    m_Sounds[SFX_Navigation] = AddWave("gomb_navigalas", -1);
    m_Sounds[SFX_Navigation2] = AddWave("gomb_navigalas2", m_Sounds[SFX_Navigation]);
    m_Sounds[SFX_ButtonPress] = AddWave("gomb_megnyomas", -1);
    m_Sounds[SFX_PageTurn] = AddWave("lapozas02", -1);
    m_Sounds[SFX_PageTurnR] = AddWave("lapozas02r", m_Sounds[SFX_PageTurn]);
    m_Sounds[SFX_PageTurn4] = AddWave("lapozas04", m_Sounds[SFX_PageTurn]);
    m_Sounds[SFX_PageTurn4R] = AddWave("lapozas04r", m_Sounds[SFX_PageTurn4]);
    m_Sounds[SFX_HotSeatResult] = AddWave("hotseat_result", m_Sounds[SFX_PageTurn]);
    m_Sounds[SFX_HotSeatResult2] = AddWave("hotseat_result", m_Sounds[SFX_HotSeatResult]);
    m_Sounds[SFX_Trophy] = AddWave("trophy", m_Sounds[SFX_PageTurn]);
    m_Sounds[SFX_SettingsOnOff] = AddWave("settings_onoff", -1);
    // The slingshot sound is the table sounds' own.
    m_Sounds[SFX_Slingshot] = AddWave("sfx.qop|sligshot_right", -1);
    m_Sounds[SFX_SrCount] = AddWave("sr_count", -1);
    m_Sounds[SFX_SrCsatt2] = AddWave("sr_csatt2", -1);
    m_Sounds[SFX_SrCsatt1] = AddWave("sr_csatt1", -1);
    m_Sounds[SFX_Music] = gApplet.IsLimitedDevice() ? -1 : AddWave("music", -1);
    m_Sounds[SFX_Popup] = AddWave("popup", -1);
    m_Sounds[SFX_Home] = AddWave("home", -1);
    // These fields share one wave index, so IsSFXPlaying cannot tell the three presses apart.
    m_Sounds[SFX_ButtonPress2] = m_Sounds[SFX_ButtonPress];
    m_Sounds[SFX_ButtonPress3] = m_Sounds[SFX_ButtonPress];
    m_NextSlot = 0;
    m_Initialised = 1;
}

void cGUISFX::PlaySFX(int sound) {
    const int b = m_NextSlot;
    int chosen = -1;
    if (!m_Slots[b].isPlaying()) {
        chosen = b;
    } else {
        int same = -1;
        // Probes the ring after b and ends on b itself: with four slots and b = 2 it visits 3, 0,
        // 1, 2. The first idle slot wins; failing that, the last one visited with the same wave is
        // restarted, else b is cut off.
        for (int step = 1; step <= kSlotCount; ++step) {
            const int slot = (b + step) % kSlotCount;
            if (!m_Slots[slot].isPlaying()) {
                chosen = slot;
                break;
            }
            if (m_Slots[slot].wave() == sound)
                same = slot;
        }
        if (chosen < 0)
            chosen = same >= 0 ? same : b;
    }
    if (!m_Slots[chosen].isNull()) {
        m_Slots[chosen].stop();
        m_Slots[chosen].reset();
    }
    m_Slots[chosen] = sfxManager.play(sound, 1.0f, SfxManager::Type_Sfx, true);
    // The start position moves on only when its own slot was used.
    if (chosen == b)
        m_NextSlot = (b + 1) % kSlotCount;
}

bool cGUISFX::IsSFXPlaying(int sound) const {
    for (const SfxInstance& slot : m_Slots)
        if (slot.isPlaying() && slot.wave() == sound)
            return true;
    return false;
}

void cGUISFX::StartMenuMusic() {
    if (gApplet.IsLimitedDevice())
        return;
    m_MusicWanted = true;
    CheckMenuMusic();
}

// Does nothing while the voice plays, so repeated calls are harmless and restart wanted music that
// has ended.
void cGUISFX::CheckMenuMusic() {
    if (!m_MusicWanted || gApplet.IsLimitedDevice() || m_MusicVoice.isPlaying())
        return;
    m_MusicVoice = sfxManager.playMusic(m_Sounds[KELGUI::SFX_Music]);
}

void cGUISFX::StopMenuMusic() {
    if (gApplet.IsLimitedDevice())
        return;
    m_MusicWanted = false;
    if (!m_MusicVoice.isNull()) {
        m_MusicVoice.stop();
        m_MusicVoice.reset();
    }
    // The voice is stopped before its wave is destroyed. The -1 left behind lets
    // LoadMenuMusicIfNotLoaded add the wave again, which must happen before the next
    // StartMenuMusic.
    if (m_Sounds[KELGUI::SFX_Music] >= 0)
        sfxManager.destroyWave(m_Sounds[KELGUI::SFX_Music]);
    m_Sounds[KELGUI::SFX_Music] = -1;
}

void cGUISFX::LoadMenuMusicIfNotLoaded() {
    if (m_Sounds[KELGUI::SFX_Music] == -1 && !gApplet.IsLimitedDevice())
        m_Sounds[KELGUI::SFX_Music] = AddWave("music", -1);
}

int cGUISFX::GetSound(int field) const {
    return field >= 0 && field < KELGUI::SFX_Count ? m_Sounds[field] : -1;
}

// Afterwards GetSound gives -1 for every field until Initialize runs again.
void cGUISFX::Reset() {
    for (SfxInstance& slot : m_Slots) {
        if (!slot.isNull())
            slot.stop();
        slot.reset();
    }
    if (!m_MusicVoice.isNull())
        m_MusicVoice.stop();
    m_MusicVoice.reset();
    m_MusicWanted = false;
    for (int& sound : m_Sounds)
        sound = -1;
    m_NextSlot = 0;
    m_Initialised = 0;
}
