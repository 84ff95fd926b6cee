#pragma once

// A table's sounds: a WAV or Ogg file of the source folder is taken as it is; a recipe is
// synthesised (noise bursts, filtered decays, tones, note lists with chords, a drum kit, and
// mixes of such voices, panned in stereo, looping without a seam) and encoded as Ogg Vorbis.
// The same recipe gives the same bytes.

#include "table_builder/Layout.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace tablebuilder {

// The package entry ("sfx/<name>.ogg" or ".wav") and its bytes.
std::pair<std::string, std::vector<uint8_t>> makeSound(const SoundSpec& sound, const std::string& folder);

// The samples of a recipe (-1 .. 1, interleaved when `channels` comes back 2), its rate and
// channels; the recipe's keys are checked.
std::vector<float> synthesise(const Params& recipe, int& rate, int& channels);

} // namespace tablebuilder
