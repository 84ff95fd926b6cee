#include "Qo/XAudio.h"

#include <SDL.h>
#include <dlfcn.h>

namespace Qo {

namespace {
void deviceCallback(void* user, Uint8* stream, int bytes) {
    static_cast<SdlAudioOutput*>(user)->pull(reinterpret_cast<short*>(stream), bytes / 4);
}

void ignoreAlsaReport(const char*, int, const char*, int, const char*, ...) {}

// SDL's ALSA back end asks the ALSA library for its default device, and on a machine without
// a sound card the library writes every step of that failure to standard error. Its reports
// go nowhere (SDL's own error says why no device opened). The library is the one SDL loads
// itself, so it stays loaded for the process and keeps the handler.
bool quietAlsaReports() {
    void* library = dlopen("libasound.so.2", RTLD_NOW | RTLD_LOCAL);
    if (!library)
        return false;
    using Handler = void (*)(const char*, int, const char*, int, const char*, ...);
    using SetHandler = int (*)(Handler);
    auto set = reinterpret_cast<SetHandler>(dlsym(library, "snd_lib_error_set_handler"));
    return set && set(&ignoreAlsaReport) == 0;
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
    [[maybe_unused]] static const bool quiet = quietAlsaReports();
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
