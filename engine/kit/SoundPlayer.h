#pragma once

#include <string_view>

class AudioDevice;

// Plays named sound effects through the audio device the app wires in (a silent device until
// then). The "sound" kit setting mutes it. Main thread only.
class SoundPlayer {
public:
    // The device is not owned and must outlive the player; nullptr means silent.
    void SetDevice(AudioDevice* device) { device_ = device; }
    AudioDevice* device() const { return device_; }

    // `volume` 0..1. Returns the device's voice id, 0 when muted, unknown or without a device.
    int Play(std::string_view clip, float volume = 1.0f);
    void StopAll();

private:
    AudioDevice* device_ = nullptr;
};
