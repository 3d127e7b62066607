#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

// Mixes named PCM clips into an interleaved float output of a fixed rate and channel count.
// Clips are converted to the output format once, when loaded (linear resampling, mono spread to
// every channel, extra channels folded). Thread-safe: the main thread loads and plays while the
// audio thread calls Mix; one mutex guards the clip table, the voices and the volume, and Mix
// holds it only while summing one buffer.
class AudioMixer {
public:
    AudioMixer(int sampleRate, int channels);

    int sampleRate() const { return rate_; }
    int channels() const { return channels_; }

    bool LoadClip(std::string name, const std::vector<float>& samples, int sampleRate, int channels);
    bool HasClip(std::string_view name) const;
    // Frames of the converted clip (0 for an unknown clip).
    std::size_t ClipFrames(std::string_view name) const;
    int Play(std::string_view name, float volume);
    void Stop(int voice);
    void StopAll();
    void SetVolume(float volume);
    float volume() const;
    int activeVoices() const;

    // Writes `frames` frames (frames * channels floats), clamped to -1..1; finished voices end.
    void Mix(float* out, std::size_t frames);

private:
    struct Clip {
        std::vector<float> samples;  // output format
    };
    struct Voice {
        int id;
        std::shared_ptr<const Clip> clip;
        std::size_t position;  // in floats
        float volume;
    };
    const int rate_;
    const int channels_;
    mutable std::mutex mutex_;
    std::unordered_map<std::string, std::shared_ptr<const Clip>> clips_;
    std::vector<Voice> voices_;
    int nextVoice_ = 1;
    float volume_ = 1.0f;
};
