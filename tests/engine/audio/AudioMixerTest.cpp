/*
 * Checks mixing, clip loading, resampling and the generated default sounds against samples worked
 * out by hand. The mixer tests load clips, start voices with Play and pull interleaved frames
 * through Mix; each Mix call moves the voices on, so the order of calls decides what a buffer
 * holds. The last test measures the synthesised clips directly and then loads them into a silent
 * device.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "engine/audio/AudioDevice.h"
#include "engine/audio/AudioMixer.h"
#include "engine/audio/AudioSynth.h"

namespace {

TEST(AudioMixer, MixesVoicesWithVolumeAndEndsThem) {
    AudioMixer mixer(48000, 2);
    ASSERT_TRUE(mixer.LoadClip("a", std::vector<float>(4, 0.5f), 48000, 1));     // 4 mono frames
    ASSERT_TRUE(mixer.LoadClip("b", {0.25f, -0.25f, 0.25f, -0.25f}, 48000, 2));  // 2 stereo frames
    int va = mixer.Play("a", 1.0f);
    int vb = mixer.Play("b", 2.0f);  // clamped to 1
    EXPECT_GT(va, 0);
    EXPECT_NE(va, vb);
    mixer.SetVolume(0.5f);
    float out[6];
    mixer.Mix(out, 3);
    // Master volume 0.5 scales the sum of both voices: left is (0.5 + 0.25) * 0.5 = 0.375, right
    // is (0.5 - 0.25) * 0.5 = 0.125. In the third frame only "a" is left, 0.5 * 0.5 = 0.25.
    const float expected[6] = {0.375f, 0.125f, 0.375f, 0.125f, 0.25f, 0.25f};
    for (int i = 0; i < 6; ++i) EXPECT_FLOAT_EQ(out[i], expected[i]) << i;
    EXPECT_EQ(mixer.activeVoices(), 1);  // "b" finished
    mixer.Mix(out, 3);
    EXPECT_FLOAT_EQ(out[0], 0.25f);
    EXPECT_FLOAT_EQ(out[2], 0.0f);
    EXPECT_EQ(mixer.activeVoices(), 0);
    EXPECT_EQ(mixer.Play("missing", 1.0f), 0);
}

TEST(AudioMixer, StopsAndClampsAndRefusesBadClips) {
    AudioMixer mixer(48000, 1);
    ASSERT_TRUE(mixer.LoadClip("loud", std::vector<float>(100, 0.9f), 48000, 1));
    int v1 = mixer.Play("loud", 1.0f);
    mixer.Play("loud", 1.0f);
    float out[4];
    mixer.Mix(out, 4);
    EXPECT_FLOAT_EQ(out[0], 1.0f);  // 1.8 clipped
    mixer.Stop(v1);
    mixer.Mix(out, 4);
    EXPECT_FLOAT_EQ(out[0], 0.9f);
    // The buffer still holds 0.9 from the last call, so reading 0 shows that Mix writes silence
    // when no voice plays.
    mixer.StopAll();
    mixer.Mix(out, 4);
    EXPECT_FLOAT_EQ(out[0], 0.0f);
    EXPECT_FALSE(mixer.LoadClip("", {0.1f}, 48000, 1));
    EXPECT_FALSE(mixer.LoadClip("x", {}, 48000, 1));
    EXPECT_FALSE(mixer.LoadClip("x", {0.1f}, 0, 1));
    EXPECT_FALSE(mixer.LoadClip("x", {0.1f}, 48000, 0));
    EXPECT_FALSE(mixer.LoadClip("x", {0.1f}, 48000, 2));  // less than one frame
}

TEST(AudioMixer, ResamplesToTheOutputRate) {
    AudioMixer mixer(48000, 2);
    ASSERT_TRUE(mixer.LoadClip("slow", std::vector<float>(24000, 0.1f), 24000, 1));  // one second
    EXPECT_NEAR(static_cast<double>(mixer.ClipFrames("slow")), 48000.0, 2.0);
    ASSERT_TRUE(mixer.LoadClip("ramp", {0.0f, 1.0f}, 24000, 1));
    // Doubling the rate puts one interpolated frame between the two source frames and none after
    // the last, hence 3 and not 4.
    EXPECT_EQ(mixer.ClipFrames("ramp"), 3u);  // 0, 0.5, 1
    mixer.Play("ramp", 1.0f);
    float out[6];
    mixer.Mix(out, 3);
    EXPECT_FLOAT_EQ(out[2], 0.5f);
    EXPECT_FLOAT_EQ(out[3], 0.5f);  // mono reaches both channels
}

TEST(AudioSynth, DefaultClipsAreShortAudibleAndInRange) {
    for (const auto& clip : {AudioSynth::Pop(), AudioSynth::Thud(), AudioSynth::Chime()}) {
        // Leaves the test on an empty clip, since front() and back() below need at least one
        // sample.
        ASSERT_FALSE(clip.empty());
        EXPECT_LT(clip.size(), static_cast<std::size_t>(AudioSynth::kSampleRate));  // under a second
        float peak = 0;
        for (float s : clip) peak = std::max(peak, std::fabs(s));
        EXPECT_GT(peak, 0.2f);
        EXPECT_LE(peak, 1.0f);
        EXPECT_LT(std::fabs(clip.front()), 0.01f);  // no click at the start
        EXPECT_LT(std::fabs(clip.back()), 0.05f);   // decayed by the end
    }
    SilentAudioDevice device;
    EXPECT_TRUE(AudioSynth::LoadDefaults(device));
    for (const char* name : {"item_absorbed", "game_over", "game_win"}) EXPECT_TRUE(device.HasClip(name)) << name;
}

}  // namespace
