#pragma once

#include <memory>
#include <string>

#include "engine/audio/AudioDevice.h"
#include "engine/audio/AudioMixer.h"

// The desktop sound output: an SDL audio device (float, stereo, 48 kHz requested) whose callback,
// on SDL's audio thread, pulls from an AudioMixer; every AudioDevice call goes to the mixer, which
// guards what the two threads share. Initialises SDL's audio subsystem and releases it.
class SdlAudioDevice final : public AudioDevice {
public:
    class Key {
        friend class SdlAudioDevice;
        Key() = default;
    };
    SdlAudioDevice(Key, int sampleRate, int channels);

    // Null with *error set when no audio device opens (no sound card, no audio server); the
    // caller then uses a SilentAudioDevice.
    static std::unique_ptr<SdlAudioDevice> Open(std::string* error = nullptr);
    ~SdlAudioDevice() override;

    bool LoadClip(std::string name, std::vector<float> samples, int sampleRate, int channels) override;
    bool HasClip(std::string_view name) const override { return mixer_.HasClip(name); }
    int Play(std::string_view name, float volume) override { return mixer_.Play(name, volume); }
    void Stop(int voice) override { mixer_.Stop(voice); }
    void StopAll() override { mixer_.StopAll(); }
    void SetVolume(float volume) override { mixer_.SetVolume(volume); }
    float volume() const override { return mixer_.volume(); }

    AudioMixer& mixer() { return mixer_; }

private:
    static void Callback(void* self, unsigned char* stream, int bytes);
    AudioMixer mixer_;
    unsigned device_ = 0;  // SDL_AudioDeviceID
};
