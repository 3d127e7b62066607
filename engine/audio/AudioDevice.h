#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

// The sound output the kit's SoundPlayer talks to. A backend mixes registered clips of PCM
// samples; the silent device below accepts everything, plays nothing and remembers the calls
// (headless runs and tests). Main thread only.
class AudioDevice {
public:
    virtual ~AudioDevice() = default;

    // Registers (or replaces) a clip: interleaved float samples in -1..1. False when the clip is
    // unusable (no samples, a rate or channel count of 0).
    virtual bool LoadClip(std::string name, std::vector<float> samples, int sampleRate, int channels) = 0;
    virtual bool HasClip(std::string_view name) const = 0;
    // Starts the clip at `volume` (0..1, clamped). Returns a voice id > 0, or 0 when the clip is
    // unknown.
    virtual int Play(std::string_view name, float volume) = 0;
    virtual void Stop(int voice) = 0;
    virtual void StopAll() = 0;
    // Master volume 0..1, applied on top of each voice's volume.
    virtual void SetVolume(float volume) = 0;
    virtual float volume() const = 0;
};

class SilentAudioDevice final : public AudioDevice {
public:
    struct PlayCall {
        std::string clip;
        float volume;
        int voice;
    };

    bool LoadClip(std::string name, std::vector<float> samples, int sampleRate, int channels) override;
    bool HasClip(std::string_view name) const override;
    int Play(std::string_view name, float volume) override;
    void Stop(int voice) override;
    void StopAll() override;
    void SetVolume(float volume) override;
    float volume() const override { return volume_; }

    // Every accepted Play call, oldest first.
    const std::vector<PlayCall>& plays() const { return plays_; }
    // Voices started and not stopped (the silent device never finishes a voice on its own).
    const std::vector<int>& playingVoices() const { return playing_; }

private:
    std::vector<std::string> clips_;
    std::vector<PlayCall> plays_;
    std::vector<int> playing_;
    int nextVoice_ = 1;
    float volume_ = 1.0f;
};
