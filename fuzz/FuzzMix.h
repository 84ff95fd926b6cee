#pragma once

// Plays a loaded sound through the mixer for a few chunks, looping or not.

#include "Qo/XAudio.h"

template <class Sound> void fuzzMix(const Sound& sound, bool loop, int chunks) {
    using Qo::Xbox360_::XAudio;
    static short decode[XAudio::decodeBufferFrames * 2];
    static int sums[XAudio::maxChunkFrames * 2];
    static short out[XAudio::maxChunkFrames * 2];
    Qo::Xbox360_::SourceVoice voice;
    voice.initialize(sound);
    if (!voice.submit(sound, loop))
        __builtin_trap(); // the table is empty between inputs
    voice.start();
    for (int i = 0; i < chunks; ++i)
        XAudio::mixChannels(out, i % 2 ? XAudio::maxChunkFrames : 97, decode, sums);
    voice.destroy();
}
