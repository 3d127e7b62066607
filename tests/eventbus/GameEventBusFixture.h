/*
 * Provides the recording receiver and the fixture that the GameEventBus tests build on. SetUp
 * resets the engine and the facade and registers a recorder for plain, update and fixed delivery;
 * a test then posts beans, advances frames and compares what Of returns. TearDown has to take the
 * recorder off the shared bus, because that bus outlives the fixture object.
 */
#pragma once

#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "adsdk/api/AdSdkConst.h"
#include "adsdk/core/EventBean.h"
#include "engine/core/Debug.h"
#include "engine/core/Engine.h"
#include "engine/core/Time.h"
#include "eventbus/EventBus.h"
#include "eventbus/GameEventBus.h"

using VelomarkAds::AdSdkConst;
using VelomarkAds::EventBean;

// Records every delivery as "<kind><code>" with the thread it ran on.
class BeanRecorder {
public:
    struct Delivery {
        std::string what;
        std::thread::id thread;
    };
    // Add takes no lock of its own, so read this only while no other thread can be delivering, for
    // example after a join or WaitIdle.
    std::vector<Delivery> deliveries;

    void OnPlain(const EventBean& bean) { Add("plain", bean); }
    void OnUpdate(const EventBean& bean) { Add("update", bean); }
    void OnFixed(const EventBean& bean) { Add("fixed", bean); }
    SINKHOLE_HANDLERS(BeanRecorder,
                      SINKHOLE_SUBSCRIBE(BeanRecorder, OnPlain, Subscriber(0))
                          SINKHOLE_SUBSCRIBE(BeanRecorder, OnUpdate, SubscriberMain(0))
                              SINKHOLE_SUBSCRIBE(BeanRecorder, OnFixed, SubscriberMain(0, ExecuteType::FIXEDUPDATE)))

    std::vector<std::string> Of(const std::string& kind) const {
        std::vector<std::string> out;
        for (const Delivery& d : deliveries) {
            // A prefix test: searching backwards from position 0 can match only at the start, so
            // "plain" selects "plain7".
            if (d.what.rfind(kind, 0) == 0) out.push_back(d.what);
        }
        return out;
    }

private:
    void Add(const std::string& kind, const EventBean& bean) {
        deliveries.push_back({kind + std::to_string(bean.mEventCode), std::this_thread::get_id()});
    }
};

// A fresh engine and facade per test; the shared bus forgets the recorder afterwards.
class GameEventBusTest : public ::testing::Test {
protected:
    void SetUp() override {
        Engine::ResetForTests();
        GameEventBus::ResetForTests();
        Debug::SetConsoleEnabled(false);
        GameEventBus::Register(recorder);
    }
    void TearDown() override {
        EventBus::getInstance().unregisterEverything(recorder);
        Engine::ResetForTests();
        GameEventBus::ResetForTests();
    }
    // One frame with exactly one physics step (fixed step 0.02 s).
    static void Step(int n = 1) {
        for (int i = 0; i < n; ++i) Engine::Tick(0.02);
    }

    BeanRecorder recorder;
};
