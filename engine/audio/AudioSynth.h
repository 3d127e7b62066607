#pragma once

#include <vector>

class AudioDevice;

// Makes the game's few short sounds at start-up, so no audio files ship: mono float PCM at
// kSampleRate, peak about 0.8.
class AudioSynth {
public:
    static constexpr int kSampleRate = 48000;

    // A bright falling "pop" (~0.12 s): an item falling into the hole.
    static std::vector<float> Pop();
    // A low, soft "thud" with a little noise (~0.35 s): an obstacle swallowed, game over.
    static std::vector<float> Thud();
    // A rising three-note bell "chime" (~0.9 s): level complete.
    static std::vector<float> Chime();

    // Registers them under the names the game's audio settings use: "item_absorbed",
    // "game_over", "game_win". Returns false if the device refused one.
    static bool LoadDefaults(AudioDevice& device);
};
