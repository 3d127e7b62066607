/*
 * Computes three mono clips sample by sample from decaying sine waves and registers them with a
 * device. Each generator fills a zeroed buffer of fixed length, shaping it with a short attack and
 * exponential decays. No state survives between calls, so the results are repeatable.
 */
#include "engine/audio/AudioSynth.h"

#include <cmath>
#include <cstdint>

#include "engine/audio/AudioDevice.h"

namespace {
constexpr double kTwoPi = 6.283185307179586;

// The length in samples is seconds times the rate, so 0.12 s gives 5760.
std::vector<float> Buffer(double seconds) {
    return std::vector<float>(static_cast<std::size_t>(seconds * AudioSynth::kSampleRate), 0.0f);
}

// A short linear fade-in avoids a click at the start.
float Attack(double t, double seconds) { return t < seconds ? static_cast<float>(t / seconds) : 1.0f; }
}  // namespace

std::vector<float> AudioSynth::Pop() {
    auto out = Buffer(0.12);
    double phase = 0;
    for (std::size_t i = 0; i < out.size(); ++i) {
        double t = static_cast<double>(i) / kSampleRate;
        double freq = 900.0 * std::exp(-t * 18.0) + 320.0;  // quick downward sweep
        // Phase is accumulated per sample because the frequency changes; computing sin(2 * pi *
        // freq * t) directly would distort the sweep. Here it falls from 1220 Hz towards 320 Hz.
        phase += kTwoPi * freq / kSampleRate;
        out[i] = 0.8f * Attack(t, 0.002) * static_cast<float>(std::exp(-t * 30.0) * std::sin(phase));
    }
    return out;
}

std::vector<float> AudioSynth::Thud() {
    auto out = Buffer(0.35);
    double phase = 0;
    std::uint32_t noise = 22222u;
    float lowpassed = 0;
    for (std::size_t i = 0; i < out.size(); ++i) {
        double t = static_cast<double>(i) / kSampleRate;
        double freq = 110.0 * std::exp(-t * 4.0) + 45.0;
        phase += kTwoPi * freq / kSampleRate;
        noise = noise * 1664525u + 1013904223u;  // deterministic noise, so the clip is the same every run
        // The upper 24 bits fit a float exactly and are mapped from 0..2^24-1 to -1 up to just
        // below 1.
        float white = static_cast<float>(noise >> 8) / static_cast<float>(1u << 24) * 2.0f - 1.0f;
        // One-pole low-pass: each sample moves 8% of the way to the new noise value, which dulls
        // the hiss.
        lowpassed += 0.08f * (white - lowpassed);
        float body = static_cast<float>(std::sin(phase) * std::exp(-t * 9.0));
        float knock = lowpassed * static_cast<float>(std::exp(-t * 40.0)) * 2.0f;
        out[i] = 0.8f * Attack(t, 0.003) * (0.85f * body + 0.15f * knock);
    }
    return out;
}

std::vector<float> AudioSynth::Chime() {
    auto out = Buffer(0.9);
    const double notes[3] = {783.99, 987.77, 1318.51};  // G5, B5, E6
    for (int n = 0; n < 3; ++n) {
        const double start = 0.11 * n;
        // Notes start 0.11 s apart, the second at about sample 5280, and ring to the end of the
        // buffer, so they overlap and must be added.
        for (std::size_t i = static_cast<std::size_t>(start * kSampleRate); i < out.size(); ++i) {
            double t = static_cast<double>(i) / kSampleRate - start;
            double env = std::exp(-t * 5.0) * Attack(t, 0.004);
            // Fundamental plus a soft inharmonic partial gives the bell colour.
            double s = std::sin(kTwoPi * notes[n] * t) +
                       0.3 * std::sin(kTwoPi * notes[n] * 2.76 * t) * std::exp(-t * 8.0);
            out[i] += static_cast<float>(0.27 * env * s);
        }
    }
    return out;
}

bool AudioSynth::LoadDefaults(AudioDevice& device) {
    bool ok = device.LoadClip("item_absorbed", Pop(), kSampleRate, 1);
    // The call stands before `&& ok` so that a refused clip does not short-circuit the loading of
    // the rest.
    ok = device.LoadClip("game_over", Thud(), kSampleRate, 1) && ok;
    ok = device.LoadClip("game_win", Chime(), kSampleRate, 1) && ok;
    return ok;
}
