/*
 * Drives the GameEventBus facade frame by frame and checks what reaches the handlers. PostEvent
 * runs plain handlers at once and puts the event into an update queue and a fixed queue; each
 * frame's update and each physics step then delivers one event from its own queue. The tests
 * therefore steer delivery through the number of ticks and the fixed time step. They also cover
 * delayed posts, a facade that is disabled or destroyed, and a handler that throws.
 */
#include "eventbus/GameEventBus.h"

#include <memory>
#include <stdexcept>

#include "engine/core/GameObject.h"
#include "engine/core/SceneManager.h"
#include "tests/eventbus/GameEventBusFixture.h"
#include "tests/support/ErrorLogWatch.h"

namespace {

using Strings = std::vector<std::string>;

TEST_F(GameEventBusTest, InstanceCreatesOneFacadeThatSurvivesSceneLoads) {
    GameEventBus* bus = GameEventBus::Instance();
    ASSERT_NE(bus, nullptr);
    EXPECT_EQ(bus->gameObject()->name(), "GameEventBus");
    EXPECT_EQ(bus->gameObject()->scene(), &SceneManager::DontDestroyOnLoadScene());
    EXPECT_EQ(GameEventBus::Instance(), bus);
}

TEST_F(GameEventBusTest, PlainHandlersRunAtOnceAndMainHandlersOnePerStep) {
    GameEventBus* bus = GameEventBus::Instance();
    Time::SetFixedDeltaTime(1000.0f);  // frames without physics steps
    bus->PostEvent(EventBean(AdSdkConst::EventCodeAutoLoadAd));
    bus->PostEvent(EventBean(AdSdkConst::EventCodeAutoRefresh));
    bus->PostEvent(EventBean(AdSdkConst::EventCodeReInitAdmobSdk));
    // The numbers are the codes of the three posted beans, so the entries show the posting order
    // as well as the delivery.
    EXPECT_EQ(recorder.Of("plain"), (Strings{"plain7", "plain8", "plain10"}));
    EXPECT_TRUE(recorder.Of("update").empty());

    Engine::Tick(1.0 / 60.0);
    EXPECT_EQ(recorder.Of("update"), (Strings{"update7"}));
    Engine::Tick(1.0 / 60.0);
    EXPECT_EQ(recorder.Of("update"), (Strings{"update7", "update8"}));
    Engine::Tick(1.0 / 60.0);
    EXPECT_EQ(recorder.Of("update"), (Strings{"update7", "update8", "update10"}));
    // A fourth frame finds the update queue empty; no event is delivered twice.
    Engine::Tick(1.0 / 60.0);
    EXPECT_EQ(recorder.Of("update").size(), 3u);
    // No physics step ran, so the fixed queue still holds all three.
    EXPECT_TRUE(recorder.Of("fixed").empty());
    EXPECT_EQ(GameEventBus::PendingFixedEvents(), 3u);

    // With the step back at 0.02 s each Step call runs one physics step, so three calls drain the
    // three waiting events.
    Time::SetFixedDeltaTime(0.02f);
    Step(3);
    EXPECT_EQ(recorder.Of("fixed"), (Strings{"fixed7", "fixed8", "fixed10"}));
}

TEST_F(GameEventBusTest, EveryEventEntersBothQueuesEvenWithoutMainHandlers) {
    struct Unhandled {};
    GameEventBus::Instance()->PostEvent(Unhandled{});
    EXPECT_EQ(GameEventBus::PendingUpdateEvents(), 1u);
    EXPECT_EQ(GameEventBus::PendingFixedEvents(), 1u);
    Step();
    EXPECT_EQ(GameEventBus::PendingUpdateEvents(), 0u);
    EXPECT_EQ(GameEventBus::PendingFixedEvents(), 0u);
}

TEST_F(GameEventBusTest, SharedBeanIsTheObjectHandlersSee) {
    struct Keeper {
        // Only the address is kept. Comparing it with the posted pointer shows that the bean was
        // shared and not copied on its way through the queue.
        const EventBean* seen = nullptr;
        void OnBean(const EventBean& bean) { seen = &bean; }
        SINKHOLE_HANDLERS(Keeper, SINKHOLE_SUBSCRIBE(Keeper, OnBean, SubscriberMain(0, ExecuteType::FIXEDUPDATE)))
    } keeper;
    GameEventBus::Register(keeper);
    auto bean = std::make_shared<EventBean>(AdSdkConst::EventCodeLoadFullAd, VelomarkAds::AdNetwork::All);
    const EventBean* posted = bean.get();
    GameEventBus::Instance()->PostEvent(bean);
    bean.reset();  // the queues keep it alive
    Step();
    EXPECT_EQ(keeper.seen, posted);
    // keeper is a local and TearDown removes only the recorder, so it has to leave the shared bus
    // before it goes out of scope.
    EventBus::getInstance().unregisterEverything(keeper);
}

TEST_F(GameEventBusTest, UnregisterKeepsMainHandlersAndUnregisterAllRemovesBoth) {
    GameEventBus* bus = GameEventBus::Instance();
    GameEventBus::Unregister(recorder, typeid(EventBean));
    bus->PostEvent(EventBean(1));
    Step();
    EXPECT_TRUE(recorder.Of("plain").empty());
    EXPECT_EQ(recorder.Of("update"), (Strings{"update1"}));
    EXPECT_EQ(recorder.Of("fixed"), (Strings{"fixed1"}));

    // Brings back the plain handler removed above, so that both kinds are present when
    // UnregisterAll is tested.
    GameEventBus::Register(recorder);
    GameEventBus::UnregisterAll(recorder, typeid(EventBean));
    recorder.deliveries.clear();
    bus->PostEvent(EventBean(2));
    // Two steps, so that an event delivered one frame late would be noticed too.
    Step(2);
    EXPECT_TRUE(recorder.deliveries.empty());
}

TEST_F(GameEventBusTest, PostEventDelayWaitsGameTimeThenDeliversMainHandlersNextStep) {
    GameEventBus* bus = GameEventBus::Instance();
    Step();  // the facade has started
    bus->PostEventDelay(EventBean(AdSdkConst::EventCodeAutoLoadAd), 1);
    Step(49);  // 0.98 s of game time
    EXPECT_TRUE(recorder.deliveries.empty());
    // Adding up 0.02 in floating point may reach one second a frame early or late, so up to three
    // more frames are allowed. The loop stops at the first plain delivery, which keeps the checks
    // below in that same frame.
    for (int i = 0; i < 3 && recorder.Of("plain").empty(); ++i) Step();
    ASSERT_EQ(recorder.Of("plain"), (Strings{"plain7"}));
    EXPECT_GE(Time::time(), 1.0f);
    // The routine resumed after this frame's Update and physics step, so the queued halves
    // arrive in the next frame.
    EXPECT_TRUE(recorder.Of("update").empty());
    Step();
    EXPECT_EQ(recorder.Of("update"), (Strings{"update7"}));
    EXPECT_EQ(recorder.Of("fixed"), (Strings{"fixed7"}));
}

TEST_F(GameEventBusTest, DelayedPostIsDroppedWhenTheFacadeIsInactive) {
    GameEventBus* bus = GameEventBus::Instance();
    bus->gameObject()->SetActive(false);
    // With a delay of 0 the event would be due almost at once. Ten steps after reactivation
    // without a delivery show that it was dropped and not merely held back.
    bus->PostEventDelay(EventBean(7), 0);
    bus->gameObject()->SetActive(true);
    Step(10);
    EXPECT_TRUE(recorder.deliveries.empty());
}

TEST_F(GameEventBusTest, AfterShutdownNothingIsQueuedAndInstanceYieldsNothing) {
    GameEventBus* bus = GameEventBus::Instance();
    bus->gameObject()->SetActive(false);  // OnDisable: the facade is shutting down
    EXPECT_TRUE(GameEventBus::isQuit());
    EXPECT_EQ(GameEventBus::Instance(), nullptr);
    // Posts through the pointer obtained earlier, since Instance now returns null. The object is
    // only inactive at this point and is destroyed further down.
    bus->PostEvent(EventBean(3));
    EXPECT_EQ(recorder.Of("plain"), (Strings{"plain3"}));  // the plain half still runs
    EXPECT_EQ(GameEventBus::PendingUpdateEvents(), 0u);

    Object::Destroy(bus->gameObject());
    Step();
    EXPECT_EQ(GameEventBus::Instance(), nullptr);
    EXPECT_TRUE(recorder.Of("update").empty());
}

TEST_F(GameEventBusTest, DestroyingTheFacadeEndsPosting) {
    GameEventBus* bus = GameEventBus::Instance();
    Object::Destroy(bus->gameObject());
    // Gives the engine a frame to carry out the destruction before the state is checked.
    Step();
    EXPECT_TRUE(GameEventBus::isQuit());
    EXPECT_EQ(GameEventBus::Instance(), nullptr);
    EXPECT_EQ(FindObjectOfType<GameEventBus>(), nullptr);
}

TEST_F(GameEventBusTest, AFailingMainHandlerIsLoggedAndTheNextEventStillArrives) {
    struct Failing {
        void OnBean(const EventBean& bean) {
            if (bean.mEventCode == 1) throw std::runtime_error("boom");
        }
        SINKHOLE_HANDLERS(Failing, SINKHOLE_SUBSCRIBE(Failing, OnBean, SubscriberMain(0)))
    } failing;  // priority 0 and registered after the recorder: runs after it
    GameEventBus::Register(failing);
    // Keeps physics steps out of these short frames, so only the update queue is drained.
    Time::SetFixedDeltaTime(1000.0f);
    GameEventBus* bus = GameEventBus::Instance();
    bus->PostEvent(EventBean(1));
    bus->PostEvent(EventBean(2));
    ExpectErrorLog expected("boom");
    Debug::Capture capture;
    // The recorder logs "update1", then Failing throws. The exception does not leave Tick, and the
    // next tick delivers bean 2, for which Failing does not throw.
    Engine::Tick(1.0 / 60.0);
    EXPECT_TRUE(capture.Contains("boom"));
    Engine::Tick(1.0 / 60.0);
    EXPECT_EQ(recorder.Of("update"), (Strings{"update1", "update2"}));
    EXPECT_EQ(GameEventBus::PendingUpdateEvents(), 0u);  // the failed event was not re-queued
    EventBus::getInstance().unregisterEverything(failing);
}

}  // namespace
