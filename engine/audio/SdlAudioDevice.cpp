#include "engine/audio/SdlAudioDevice.h"

#include <SDL2/SDL.h>

SdlAudioDevice::SdlAudioDevice(Key, int sampleRate, int channels) : mixer_(sampleRate, channels) {}

std::unique_ptr<SdlAudioDevice> SdlAudioDevice::Open(std::string* error) {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        if (error) *error = std::string("SDL audio init failed: ") + SDL_GetError();
        return nullptr;
    }
    SDL_AudioSpec want{};
    want.freq = 48000;
    want.format = AUDIO_F32SYS;
    want.channels = 2;
    want.samples = 1024;  // about 21 ms per callback
    want.callback = &SdlAudioDevice::Callback;
    // No allowed changes: SDL converts to whatever the hardware takes, so the mixer's format is fixed.
    auto device = std::make_unique<SdlAudioDevice>(Key{}, want.freq, want.channels);
    want.userdata = device.get();
    SDL_AudioDeviceID id = SDL_OpenAudioDevice(nullptr, 0, &want, nullptr, 0);
    if (id == 0) {
        if (error) *error = std::string("no audio device: ") + SDL_GetError();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return nullptr;
    }
    device->device_ = id;
    SDL_PauseAudioDevice(id, 0);  // opened paused; start pulling now that the device is complete
    return device;
}

SdlAudioDevice::~SdlAudioDevice() {
    if (device_) {
        SDL_CloseAudioDevice(device_);  // waits for a running callback to return
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
}

bool SdlAudioDevice::LoadClip(std::string name, std::vector<float> samples, int sampleRate, int channels) {
    return mixer_.LoadClip(std::move(name), samples, sampleRate, channels);
}

void SdlAudioDevice::Callback(void* self, unsigned char* stream, int bytes) {
    auto* device = static_cast<SdlAudioDevice*>(self);
    const auto frames = static_cast<std::size_t>(bytes) /
                        (sizeof(float) * static_cast<std::size_t>(device->mixer_.channels()));
    device->mixer_.Mix(reinterpret_cast<float*>(stream), frames);
}
