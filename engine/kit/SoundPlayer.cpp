/*
 * Forwards clip names to the audio device when one is set and sound is enabled, logging a warning
 * if the device returns voice 0.
 */
#include "engine/kit/SoundPlayer.h"

#include "engine/audio/AudioDevice.h"
#include "engine/core/Debug.h"
#include "engine/kit/Settings.h"

int SoundPlayer::Play(std::string_view clip, float volume) {
    if (!device_ || !KitSettings::SoundEnabled().Get()) return 0;
    int voice = device_->Play(clip, volume);
    if (voice == 0) Debug::LogWarning(fmt::format("SoundPlayer: no clip named \"{}\"", clip));
    return voice;
}

void SoundPlayer::StopAll() {
    if (device_) device_->StopAll();
}
