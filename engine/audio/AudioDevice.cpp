/*
 * Keeps clips as bare names and voices as plain numbers: Play logs an accepted call and lists its
 * voice until Stop or StopAll removes it.
 */
#include "engine/audio/AudioDevice.h"

#include <algorithm>

bool SilentAudioDevice::LoadClip(std::string name, std::vector<float> samples, int sampleRate, int channels) {
    if (name.empty() || samples.empty() || sampleRate <= 0 || channels <= 0) return false;
    // Reloading a known name still succeeds but adds no second entry; the samples are only checked
    // for emptiness, not kept.
    if (!HasClip(name)) clips_.push_back(std::move(name));
    return true;
}

bool SilentAudioDevice::HasClip(std::string_view name) const {
    return std::find(clips_.begin(), clips_.end(), name) != clips_.end();
}

int SilentAudioDevice::Play(std::string_view name, float volume) {
    if (!HasClip(name)) return 0;
    int voice = nextVoice_++;
    plays_.push_back({std::string(name), std::clamp(volume, 0.0f, 1.0f), voice});
    playing_.push_back(voice);
    return voice;
}

void SilentAudioDevice::Stop(int voice) { std::erase(playing_, voice); }

void SilentAudioDevice::StopAll() { playing_.clear(); }

void SilentAudioDevice::SetVolume(float volume) { volume_ = std::clamp(volume, 0.0f, 1.0f); }
