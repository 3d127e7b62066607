#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "adsdk/api/RewardResultType.h"
#include "adsdk/cloud/FireAnalytic.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/SceneManager.h"
#include "engine/core/Time.h"
#include "engine/input/Input.h"
#include "engine/input/InputSystem.h"
#include "game/flow/GameController.h"
#include "game/panels/AdCalls.h"
#include "game/panels/GameAdWiring.h"
#include "game/panels/GamePanels.h"
#include "game/panels/PageNoNetWork.h"
#include "game/panels/QuitPanelManager.h"
#include "game/panels/RewardFullGetGift.h"
#include "game/panels/RewardVideoGetGift.h"
#include "game/state/GameHooks.h"
#include "platform/analytics/AnalyticsSdk.h"
#include "platform/analytics/MemoryAnalyticsBackend.h"
#include "platform/android/AndroidPlugin.h"
#include "platform/android/TestAndroidPlugin.h"

using VelomarkAds::RewardResultType;

// One analytics event as the game logged it: (key, name, value) before name cleaning.
using GameEvent = std::tuple<std::string, std::string, std::string>;

// A scripted ad layer: every show request is recorded and left pending until the test answers
// it, unless an automatic answer is set.
struct ScriptedAds {
    std::vector<std::string> fullRequests, videoRequests, rewardFullRequests;
    std::vector<float> loadedChecksAt;  // game time of each IsRewardVideoLoaded call
    std::function<void(bool)> pendingFull;
    PanelAdCalls::RewardDone pendingVideo, pendingRewardFull;
    std::optional<bool> autoFull;
    std::optional<RewardResultType> autoVideo;  // answers the next video request at once
    bool videoLoaded = false;

    void Install() {
        PanelAdCalls& c = AdCalls();
        c.showFullAd = [this](const std::string& name, std::function<void(bool)> done) {
            fullRequests.push_back(name);
            if (autoFull) {
                done(*autoFull);
            } else {
                pendingFull = std::move(done);
            }
        };
        c.showRewardVideoAd = [this](const std::string& name, PanelAdCalls::RewardDone done) {
            videoRequests.push_back(name);
            if (autoVideo) {  // one answer only: the next request waits again
                RewardResultType r = *autoVideo;
                autoVideo.reset();
                done(r);
            } else {
                pendingVideo = std::move(done);
            }
        };
        c.isRewardVideoLoaded = [this] {
            loadedChecksAt.push_back(Time::time());
            return videoLoaded;
        };
        c.showRewardFullAd = [this](const std::string& name, PanelAdCalls::RewardDone done) {
            rewardFullRequests.push_back(name);
            pendingRewardFull = std::move(done);
        };
    }
    static void Answer(PanelAdCalls::RewardDone& pending, RewardResultType r) {
        ASSERT_TRUE(pending) << "no request waits for an answer";
        auto done = std::move(pending);
        pending = nullptr;
        done(r);
    }
};

// An engine with a bare GameController (no level, screens or hole: its follow-ups do nothing),
// the game's panels, a scripted ad layer, analytics in memory and a test Android plug-in.
class PanelsFixture : public ::testing::Test {
protected:
    static constexpr double kDt = 1.0 / 60.0;

    void SetUp() override {
        Engine::ResetForTests();
        Input::ResetForTests();
        ResetGameHooks();
        ResetAdCalls();
        ads = ScriptedAds{};
        ads.Install();
        Engine::AddSystem(std::make_unique<InputSystem>(), InputSystem::kOrder);
        auto backend = std::make_unique<MemoryAnalyticsBackend>();
        log = backend->log();
        AnalyticsSdk::SetBackend(std::move(backend));
        auto plugin = std::make_unique<TestAndroidPlugin>();
        android = plugin.get();
        AndroidPlugin::Set(std::move(plugin));

        game = GameObject::Create("GameController")->AddComponent<GameController>();
        panels = BuildGamePanels(game);
        Frames(2);  // Start: the first attempt begins
        log->events.clear();
    }
    void TearDown() override {
        Engine::ResetForTests();
        ResetGameHooks();
        ResetAdCalls();
        AnalyticsSdk::SetBackend(nullptr);
        AndroidPlugin::Set(nullptr);
    }

    // The app's wiring of the game's seams (banner, points, revive offer, analytics).
    static void WireGameAdsForTest() { WireGameAds(); }

    static void Frames(int n) {
        for (int i = 0; i < n; ++i) Engine::Tick(kDt);
    }
    static void Seconds(double s) { Frames(static_cast<int>(s / kDt + 0.5)); }

    // The recorded events in the cleaned form the analytics SDK received.
    std::vector<GameEvent> Events() const {
        std::vector<GameEvent> out;
        for (const auto& e : log->events) {
            std::string name = e.parameters.empty() ? "" : e.parameters[0].name;
            std::string value;
            if (!e.parameters.empty()) {
                if (auto* s = std::get_if<std::string>(&e.parameters[0].value)) value = *s;
            }
            out.emplace_back(e.name, name, value);
        }
        return out;
    }
    static GameEvent Ev(const std::string& key, const std::string& name, const std::string& value) {
        using VelomarkAds::FireAnalytic;
        return {FireAnalytic::ValidateKey(key, FireAnalytic::kMaxNameLength),
                FireAnalytic::ValidateKey(name, FireAnalytic::kMaxNameLength), value};
    }
    bool Logged(const GameEvent& e) const {
        auto all = Events();
        return std::find(all.begin(), all.end(), e) != all.end();
    }
    int IndexOf(const GameEvent& e) const {
        auto all = Events();
        auto it = std::find(all.begin(), all.end(), e);
        return it == all.end() ? -1 : static_cast<int>(it - all.begin());
    }

    ScriptedAds ads;
    std::shared_ptr<MemoryAnalyticsBackend::Log> log;
    TestAndroidPlugin* android = nullptr;
    GameController* game = nullptr;
    GamePanels panels;
};
