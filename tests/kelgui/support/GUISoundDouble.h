#pragma once

// The GUI-sound double the game GUI tests put behind GetGUISFX().

#include "KEL_GUI/GUISFX.h"

#include <set>
#include <vector>

namespace qotest {

// Records the sounds played; a sound "plays" until the test ends it.
class GUISoundDouble : public cGUISFXInterface {
public:
    std::vector<int> plays;
    std::set<int> playing;
    void PlaySFX(int sound) override {
        plays.push_back(sound);
        playing.insert(sound);
    }
    bool IsSFXPlaying(int sound) const override { return playing.count(sound) != 0; }
    void StartMenuMusic() override {}
    void CheckMenuMusic() override {}
    void StopMenuMusic() override {}
    void LoadMenuMusicIfNotLoaded() override {}
    int GetSound(int field) const override { return field; }
};

} // namespace qotest
