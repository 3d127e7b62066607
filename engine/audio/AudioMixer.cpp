/*
 * Converts clips to the output rate and channel count at load time, so mixing is only scaling and
 * adding. Play turns a clip into a voice holding a shared pointer and a read position, and each
 * Mix call advances the voices and drops those that reached the end. The clip table, voices and
 * volume are touched only under the mutex.
 */
#include "engine/audio/AudioMixer.h"

#include <algorithm>
#include <cmath>

AudioMixer::AudioMixer(int sampleRate, int channels)
    : rate_(sampleRate > 0 ? sampleRate : 48000), channels_(channels > 0 ? channels : 2) {}

bool AudioMixer::LoadClip(std::string name, const std::vector<float>& in, int sampleRate, int channels) {
    if (name.empty() || in.empty() || sampleRate <= 0 || channels <= 0) return false;
    // Integer division drops an incomplete trailing frame; input shorter than one frame is refused
    // below.
    const std::size_t inFrames = in.size() / static_cast<std::size_t>(channels);
    if (inFrames == 0) return false;
    auto sampleAt = [&](std::size_t frame, int outChannel) {
        // Mono goes to every channel; more input than output channels folds the extra ones in.
        if (channels == 1) return in[frame];
        float sum = 0.0f;
        int count = 0;
        // Steps by the output channel count: with 6 input and 2 output channels, output 0 averages
        // inputs 0, 2 and 4, and output 1 averages 1, 3 and 5.
        for (int c = outChannel; c < channels; c += channels_) {
            sum += in[frame * static_cast<std::size_t>(channels) + static_cast<std::size_t>(c)];
            ++count;
        }
        if (count == 0) return in[frame * static_cast<std::size_t>(channels)];  // fewer input channels: reuse the first
        return sum / static_cast<float>(count);
    };
    const double step = static_cast<double>(sampleRate) / rate_;
    // Counts the output positions that land on or before the last input frame. For example, 4
    // frames at 24000 Hz into 48000 Hz give step 0.5 and floor(3 / 0.5) + 1 = 7 frames, the last
    // one reading input frame 3.
    const auto outFrames = static_cast<std::size_t>(std::floor(static_cast<double>(inFrames - 1) / step)) + 1;
    auto clip = std::make_shared<Clip>();
    clip->samples.resize(outFrames * static_cast<std::size_t>(channels_));
    for (std::size_t f = 0; f < outFrames; ++f) {
        double src = static_cast<double>(f) * step;
        auto i0 = static_cast<std::size_t>(src);
        // At the last input frame there is no successor, so it is blended with itself.
        std::size_t i1 = std::min(i0 + 1, inFrames - 1);
        auto t = static_cast<float>(src - static_cast<double>(i0));
        for (int c = 0; c < channels_; ++c) {
            float a = sampleAt(i0, c), b = sampleAt(i1, c);
            clip->samples[f * static_cast<std::size_t>(channels_) + static_cast<std::size_t>(c)] = std::clamp(
                a + (b - a) * t, -1.0f, 1.0f);
        }
    }
    // The lock is taken only after the conversion, so loading a long clip does not hold up Mix.
    std::lock_guard lock(mutex_);
    clips_[std::move(name)] = std::move(clip);  // playing voices keep the old clip alive
    return true;
}

bool AudioMixer::HasClip(std::string_view name) const {
    std::lock_guard lock(mutex_);
    return clips_.count(std::string(name)) != 0;
}

std::size_t AudioMixer::ClipFrames(std::string_view name) const {
    std::lock_guard lock(mutex_);
    auto it = clips_.find(std::string(name));
    return it == clips_.end() ? 0 : it->second->samples.size() / static_cast<std::size_t>(channels_);
}

int AudioMixer::Play(std::string_view name, float volume) {
    std::lock_guard lock(mutex_);
    auto it = clips_.find(std::string(name));
    if (it == clips_.end()) return 0;
    int id = nextVoice_++;
    voices_.push_back({id, it->second, 0, std::clamp(volume, 0.0f, 1.0f)});
    return id;
}

void AudioMixer::Stop(int voice) {
    std::lock_guard lock(mutex_);
    std::erase_if(voices_, [voice](const Voice& v) { return v.id == voice; });
}

void AudioMixer::StopAll() {
    std::lock_guard lock(mutex_);
    voices_.clear();
}

void AudioMixer::SetVolume(float volume) {
    std::lock_guard lock(mutex_);
    volume_ = std::clamp(volume, 0.0f, 1.0f);
}

float AudioMixer::volume() const {
    std::lock_guard lock(mutex_);
    return volume_;
}

int AudioMixer::activeVoices() const {
    std::lock_guard lock(mutex_);
    return static_cast<int>(voices_.size());
}

void AudioMixer::Mix(float* out, std::size_t frames) {
    const std::size_t n = frames * static_cast<std::size_t>(channels_);
    std::fill(out, out + n, 0.0f);
    std::lock_guard lock(mutex_);
    for (Voice& v : voices_) {
        const auto& s = v.clip->samples;
        const float gain = v.volume * volume_;
        // The subtraction cannot wrap: loaded clips are never empty, and voices that reach the end
        // are erased before the lock is released.
        const std::size_t count = std::min(n, s.size() - v.position);
        for (std::size_t i = 0; i < count; ++i) out[i] += s[v.position + i] * gain;
        v.position += count;
    }
    std::erase_if(voices_, [](const Voice& v) { return v.position >= v.clip->samples.size(); });
    // Clamped after summing, since several voices together can exceed the range even though each
    // clip stays within it.
    for (std::size_t i = 0; i < n; ++i) out[i] = std::clamp(out[i], -1.0f, 1.0f);
}
