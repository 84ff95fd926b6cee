#include "Qo/XAudio.h"

#include <SDL.h>

namespace Qo {

namespace {
void deviceCallback(void* user, Uint8* stream, int bytes) {
    static_cast<SdlAudioOutput*>(user)->pull(reinterpret_cast<short*>(stream), bytes / 4);
}
} // namespace

SdlAudioOutput::~SdlAudioOutput() {
    // Closing waits for the callback thread, so no mixing runs once this returns.
    if (deviceId)
        SDL_CloseAudioDevice(deviceId);
    if (m_subsystem)
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

bool SdlAudioOutput::open(const char*& error) {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        error = SDL_GetError();
        return false;
    }
    m_subsystem = true;
    SDL_AudioSpec want;
    SDL_zero(want);
    want.freq = Xbox360_::XAudio::outputRate;
    want.format = AUDIO_S16SYS;
    want.channels = 2;
    want.samples = bufferFrames;
    want.callback = deviceCallback;
    want.userdata = this;
    SDL_AudioSpec have;
    SDL_zero(have);
    deviceId = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (!deviceId) {
        error = SDL_GetError();
        return false;
    }
    frequency = have.freq;
    format = have.format;
    channels = have.channels;
    return true;
}

void SdlAudioOutput::start() {
    SDL_PauseAudioDevice(deviceId, 0);
    m_started = true;
}

void SdlAudioOutput::stop() {
    SDL_PauseAudioDevice(deviceId, 1);
    m_started = false;
}

bool SdlAudioOutput::hasLostDevice() {
    return m_started && SDL_GetAudioDeviceStatus(deviceId) == SDL_AUDIO_STOPPED;
}

} // namespace Qo
