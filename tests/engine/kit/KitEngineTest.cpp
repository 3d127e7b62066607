// The kit inside the engine: the driver runs tweens and calls on scaled game time, pools hand
// out and take back scene objects, settings persist under "settings_" + name.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "engine/audio/AudioDevice.h"
#include "engine/core/Debug.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/kit/Kit.h"
#include "engine/kit/Settings.h"
#include "engine/services/Prefs.h"

namespace {

// Engine, Kit and Prefs keep static state, so each test starts from a reset and works on a
// settings folder of its own.
class KitTest : public ::testing::Test {
protected:
    void SetUp() override {
        Engine::ResetForTests();
        Kit::ResetForTests();
        Debug::SetConsoleEnabled(false);
        // The test's name is part of the path, so tests do not read each other's settings.
        // Removing the folder before opening also clears what an aborted run left behind.
        folder_ = std::filesystem::temp_directory_path() /
                  ("sinkhole-kit-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        std::filesystem::remove_all(folder_);
        Prefs::Open(folder_);
    }
    void TearDown() override {
        Kit::ResetForTests();
        Engine::ResetForTests();
        // Prefs lets go of the folder before it is deleted.
        Prefs::Close();
        std::filesystem::remove_all(folder_);
    }
    // Runs n frames of dt real seconds each; the game time that passes is this multiplied by the
    // time scale.
    static void Frames(int n, double dt = 0.1) {
        for (int i = 0; i < n; ++i) Engine::Tick(dt);
    }
    std::filesystem::path folder_;
};

TEST_F(KitTest, DelayedCallRunsOnScaledGameTime) {
    Kit::EnsureDriver();
    // A second driver would advance the delays twice per frame, giving about 1.5 s of game time
    // after 15 frames, and the call would fire before the first check.
    Kit::EnsureDriver();  // idempotent
    Time::SetTimeScale(0.5f);
    int fired = 0;
    Kit::Delays().Schedule(1.0f, [&] { ++fired; });
    Frames(15);  // 1.5 s real = 0.75 s game (the first frame may carry no time)
    EXPECT_EQ(fired, 0);
    // 25 frames at half speed make 1.25 s of game time, or 1.2 s if the first frame carries none,
    // so the 1 s delay is over either way.
    Frames(10);
    EXPECT_EQ(fired, 1);
    Frames(30);
    EXPECT_EQ(fired, 1);
}

TEST_F(KitTest, PausedGameTimeHoldsTweens) {
    Kit::EnsureDriver();
    float value = 0;
    bool done = false;
    Kit::Tweens().To(
        0.0f, 1.0f, 0.4f, Ease::Linear, [&](float v) { value = v; }, [&] { done = true; });
    // 20 frames are 2 s of real time, five times the tween's length, but at scale 0 no game time
    // passes and the value stays at its start.
    Time::SetTimeScale(0.0f);
    Frames(20);
    EXPECT_FALSE(done);
    EXPECT_EQ(value, 0.0f);
    Time::SetTimeScale(1.0f);
    // 0.6 s of game time covers the 0.4 s tween with room for a first frame without time.
    Frames(6);
    EXPECT_TRUE(done);
    EXPECT_EQ(value, 1.0f);
}

TEST_F(KitTest, TweenOfADestroyedOwnerIsDroppedSilently) {
    Kit::EnsureDriver();
    GameObject* gates = GameObject::Create("Gates");
    int updates = 0, completed = 0;
    Transform* t = gates->transform();
    // The last argument names the owner. The update callback holds a plain Transform pointer that
    // dies with the gates, so the tween must stop with its owner or it would write through a
    // dangling pointer.
    Kit::Tweens().To(
        Vector3::one(), {1, 0, 1}, 1.0f, Ease::OutCubic, [&, t](Vector3 s) { ++updates, t->SetLocalScale(s); },
        [&] { ++completed; }, gates);
    Frames(3);
    int before = updates;
    Object::Destroy(gates);
    Frames(20);
    EXPECT_LE(updates, before + 1) << "at most the frame of the destroy call";
    // Dropping is not finishing: the completion callback is not run, and the tween no longer
    // counts as active.
    EXPECT_EQ(completed, 0);
    EXPECT_EQ(Kit::Tweens().count(), 0);
}

TEST_F(KitTest, PoolsReuseObjectsAndKeepThemInactiveWhilePooled) {
    int built = 0;
    // Registering builds two objects ahead of use and keeps them inactive. The factory calls its
    // object "made", but the pool hands it out under the pool's name.
    ObjectPool& pool = Kit::Pools().Register(
        "CubeItem",
        [&] {
            ++built;
            return GameObject::Create("made");
        },
        2);
    EXPECT_EQ(&pool, Kit::Pools().Find("CubeItem"));
    EXPECT_EQ(Kit::Pools().Find("SphereItem"), nullptr);
    EXPECT_EQ(built, 2);
    EXPECT_EQ(pool.countActive(), 0);

    // The first two calls use up the prewarmed objects; the third finds the pool empty and runs
    // the factory.
    GameObject* a = pool.Get({1, 2, 3});
    GameObject* b = pool.Get({4, 5, 6});
    GameObject* c = pool.Get();
    EXPECT_EQ(built, 3) << "two prewarmed, one built on demand";
    EXPECT_TRUE(a->activeSelf());
    EXPECT_EQ(a->name(), "CubeItem");
    EXPECT_EQ(b->transform()->position(), Vector3(4, 5, 6));
    EXPECT_NE(a, b);
    EXPECT_NE(b, c);

    pool.ReturnAll();
    EXPECT_FALSE(a->activeSelf());
    EXPECT_FALSE(c->activeSelf());
    std::vector<GameObject*> again{pool.Get(), pool.Get(), pool.Get()};
    EXPECT_EQ(built, 3) << "returned objects are handed out again";
    // The order in which pooled objects come back is not part of the contract, so this only checks
    // that each one is among those handed out.
    for (GameObject* o : {a, b, c}) EXPECT_NE(std::find(again.begin(), again.end(), o), again.end());

    // All three are out again. Returning b leaves a and c active; destroying a then leaves b
    // pooled and c active, so countAll is 2.
    pool.Return(b);
    EXPECT_FALSE(b->activeSelf());
    EXPECT_EQ(pool.countActive(), 2);
    Object::Destroy(a);
    Frames(1);
    EXPECT_EQ(pool.countAll(), 2) << "destroyed objects leave the pool";
    pool.ReturnAll();  // must not touch the destroyed one
    EXPECT_EQ(pool.countActive(), 0);

    EXPECT_EQ(&Kit::Pools().Register("CubeItem", [] { return nullptr; }), &pool) << "a taken name keeps its pool";
}

TEST_F(KitTest, SettingsPersistUnderPrefixedKeysAsText) {
    Setting<int> level = KitSettings::CurrentLevel();
    EXPECT_EQ(level.Get(), 1) << "default when never written";
    EXPECT_TRUE(level.Set(48));
    // The number is stored as text, under a key whose name contains a space.
    EXPECT_EQ(Prefs::GetString("settings_current level"), "48");

    Setting<float> volume{"volume", 0.5f};
    // 0.1 has no exact binary form, and the check after reopening is for equality, so the stored
    // text must keep enough digits to give back the same float.
    volume.Set(0.1f);
    Setting<bool> vibration = KitSettings::VibrationEnabled();
    EXPECT_TRUE(vibration.Get());
    vibration.Set(false);
    EXPECT_EQ(Prefs::GetString("settings_vibration"), "false");
    Setting<std::string> name{"player", "anon"};
    name.Set("Zoë 玩家");

    // A fresh store from the saved file reads everything back.
    Prefs::Close();
    Prefs::Open(folder_);
    EXPECT_EQ(KitSettings::CurrentLevel().Get(), 48);
    EXPECT_EQ(Setting<float>("volume", 0.5f).Get(), 0.1f);
    EXPECT_FALSE(KitSettings::VibrationEnabled().Get());
    EXPECT_EQ(Setting<std::string>("player", "").Get(), "Zoë 玩家");
}

TEST_F(KitTest, ANumberStoredWhereTheTextBelongsIsReadAsThatNumber) {
    // A hand-edited or older file: "settings_current level": 7 instead of "7".
    std::filesystem::create_directories(folder_);
    std::ofstream(folder_ / "prefs.json")
        << R"({"settings_current level": 7, "settings_volume": 1, "settings_vibration": 0})";
    Prefs::Open(folder_);
    EXPECT_EQ(KitSettings::CurrentLevel().Get(), 7);
    EXPECT_EQ(Setting<float>("volume", 0.5f).Get(), 1.0f);
    EXPECT_TRUE(KitSettings::VibrationEnabled().Get());  // 0 is no text form of a bool: the default
    ASSERT_TRUE(KitSettings::CurrentLevel().Set(8));
    // Opened again without a Close, so the new value must also survive a plain switch to a freshly
    // loaded store.
    Prefs::Open(folder_);
    EXPECT_EQ(KitSettings::CurrentLevel().Get(), 8);
}

TEST_F(KitTest, UnreadableStoredTextReadsAsTheDefault) {
    // "12abc" begins with a valid number, yet the default 7 must come back and not 12: the whole
    // text has to parse. "nan" is refused for a float even though common parsers accept it.
    const std::pair<const char*, const char*> stored[] = {
        {"settings_n", "12abc"}, {"settings_f", "nan"}, {"settings_b", "1"}};
    for (auto [key, text] : stored) Prefs::SetString(key, text);
    EXPECT_EQ(Setting<int>("n", 7).Get(), 7);
    EXPECT_EQ(Setting<float>("f", 2.5f).Get(), 2.5f);
    EXPECT_TRUE(Setting<bool>("b", true).Get());
    // Set and Get go through separate Setting objects, so the value must travel through Prefs and
    // not through the object.
    EXPECT_EQ(Setting<int>("neg", 0).Set(-12), true);
    EXPECT_EQ(Setting<int>("neg", 0).Get(), -12);
}

TEST_F(KitTest, VibrationAndSoundHonourTheirSettings) {
    // Vibrate returns whether a request was made. A zero length and a switched-off setting both
    // refuse, so only the 20 is recorded.
    EXPECT_TRUE(Kit::Vibration().Vibrate(20));
    EXPECT_FALSE(Kit::Vibration().Vibrate(0));
    KitSettings::VibrationEnabled().Set(false);
    EXPECT_FALSE(Kit::Vibration().Vibrate(300));
    EXPECT_EQ(Kit::Vibration().requests(), std::vector<int>{20});

    SilentAudioDevice device;
    // Play returns a positive voice number, or 0 when nothing was started: without a device, for
    // an unknown clip or with sound switched off.
    EXPECT_EQ(Kit::Sound().Play("item_absorbed"), 0) << "no device yet";
    Kit::Sound().SetDevice(&device);
    ASSERT_TRUE(device.LoadClip("item_absorbed", std::vector<float>(100, 0.0f), 44100, 1));
    EXPECT_GT(Kit::Sound().Play("item_absorbed", 2.0f), 0);
    EXPECT_EQ(Kit::Sound().Play("missing"), 0);
    KitSettings::SoundEnabled().Set(false);
    EXPECT_EQ(Kit::Sound().Play("item_absorbed"), 0);
    // Of the three Play calls made since the device was set, only the first reached it; its volume
    // of 2 arrives as 1.
    ASSERT_EQ(device.plays().size(), 1u);
    EXPECT_EQ(device.plays()[0].volume, 1.0f) << "volume is clamped";
    Kit::Sound().StopAll();
    EXPECT_TRUE(device.playingVoices().empty());
}

}  // namespace
