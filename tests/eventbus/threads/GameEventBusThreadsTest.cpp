/*
 * Checks the event bus and its worker pool with several threads. The facade tests compare thread
 * ids to show that plain handlers run where the event is posted, or on a worker for an async post,
 * while main handlers run on the thread that ticks the engine. The bus tests cover the lock after
 * an exception and under concurrent use, and the pool tests cover the thread limit and a throwing
 * task. Final results are read after a join or WaitIdle, when no task is still running.
 */
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

#include "engine/core/Debug.h"
#include "eventbus/WorkerPool.h"
#include "tests/eventbus/GameEventBusFixture.h"
#include "tests/support/ErrorLogWatch.h"

namespace {

using Strings = std::vector<std::string>;

TEST_F(GameEventBusTest, BackgroundPostReachesPlainHandlerOnThatThreadAndMainHandlersOnMain) {
    GameEventBus* bus = GameEventBus::Instance();
    std::thread::id poster;
    // The main thread waits in join while this one posts, so the recorder, which has no lock, is
    // never used by both at once.
    std::thread([&] {
        poster = std::this_thread::get_id();
        bus->PostEvent(EventBean(AdSdkConst::EventCodeLoadingFinish));
        // Delivered before PostEvent returned, on this thread.
        ASSERT_EQ(recorder.deliveries.size(), 1u);
        EXPECT_EQ(recorder.deliveries[0].what, "plain11");
        EXPECT_EQ(recorder.deliveries[0].thread, poster);
    }).join();

    Step();
    ASSERT_EQ(recorder.deliveries.size(), 3u);
    // Entry 0 is the plain delivery made on the background thread; entries 1 and 2 are the update
    // and fixed deliveries made by Step.
    for (std::size_t i = 1; i < 3; ++i) EXPECT_EQ(recorder.deliveries[i].thread, std::this_thread::get_id());
    EXPECT_EQ(recorder.Of("update"), (Strings{"update11"}));
    EXPECT_EQ(recorder.Of("fixed"), (Strings{"fixed11"}));
}

TEST_F(GameEventBusTest, AsyncPostRunsPlainHandlersOnAWorker) {
    GameEventBus* bus = GameEventBus::Instance();
    Step();  // Start: the pool is limited to 5 workers
    EXPECT_EQ(WorkerPool::Shared().MaxThreads(), GameEventBus::kMaxWorkerThreads);
    bus->PostEventAsync(EventBean(AdSdkConst::EventCodeInitAd));
    // The worker must be done before the recorder is read here.
    WorkerPool::Shared().WaitIdle();
    ASSERT_EQ(recorder.Of("plain"), (Strings{"plain0"}));
    EXPECT_NE(recorder.deliveries[0].thread, std::this_thread::get_id());
    Step();
    EXPECT_EQ(recorder.Of("update"), (Strings{"update0"}));
}

TEST(EventBusThreads, AFailedDispatchLeavesTheLockFreeForOtherThreads) {
    struct Thrower {
        void Throw(const EventBean&) { throw std::runtime_error("handler failed"); }
        SINKHOLE_HANDLERS(Thrower, SINKHOLE_SUBSCRIBE(Thrower, Throw, Subscriber(0), SubscriberMain(0)))
    } thrower;
    EventBus bus;
    bus.registerSubscriber(thrower);
    EXPECT_THROW(bus.post(EventBean(1)), std::runtime_error);
    EXPECT_THROW(bus.postMainUd(PostedEvent::Copy(EventBean(1))), std::runtime_error);
    // If the exception had left the lock held, this thread would block in unregister and the join
    // would never return, so a failure shows up as a hang. Both handlers are removed before the
    // post because an exception escaping a std::thread ends the process.
    std::atomic<bool> done{false};
    std::thread([&] {
        bus.unregister(thrower, typeid(EventBean));
        bus.unregisterMain(thrower, typeid(EventBean));
        bus.post(EventBean(2));
        done = true;
    }).join();
    EXPECT_TRUE(done);
}

TEST(EventBusThreads, ConcurrentPostsAndRegistrationsKeepEveryDelivery) {
    struct Counter {
        std::atomic<int> plain{0};
        void OnBean(const EventBean&) { ++plain; }
        SINKHOLE_HANDLERS(Counter, SINKHOLE_SUBSCRIBE(Counter, OnBean, Subscriber(3)))
    };
    EventBus bus;
    Counter stable;
    bus.registerSubscriber(stable);
    constexpr int kThreads = 4;
    constexpr int kPosts = 2000;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&] {
            Counter churn;
            for (int i = 0; i < kPosts; ++i) {
                // churn joins at i = 0, 100, 200 and so on and leaves at 50, 150, 250, which makes
                // 20 rounds per thread while the other threads keep posting.
                if (i % 100 == 0) bus.registerSubscriber(churn);
                bus.post(EventBean(i));
                if (i % 100 == 50) bus.unregister(churn, typeid(EventBean));
            }
            // churn is local to the thread and must be off the bus before it is destroyed, since
            // other threads may still be posting.
            bus.unregisterEverything(churn);
        });
    }
    for (std::thread& t : threads) t.join();
    // 4 threads times 2000 posts must give exactly 8000 calls. The counts of the churn objects are
    // not checked.
    EXPECT_EQ(stable.plain.load(), kThreads * kPosts);
}

TEST(WorkerPoolTest, NeverRunsMoreThreadsThanItsBound) {
    WorkerPool pool(2);
    std::mutex mutex;
    std::condition_variable changed;
    int started = 0;
    bool release = false;
    int finished = 0;
    for (int i = 0; i < 4; ++i) {
        pool.Submit([&] {
            std::unique_lock lock(mutex);
            ++started;
            changed.notify_all();
            // Waiting gives up the mutex, so the second worker can enter and raise started, while
            // both workers stay occupied until release is set.
            changed.wait(lock, [&] { return release; });
            ++finished;
        });
    }
    {
        std::unique_lock lock(mutex);
        changed.wait(lock, [&] { return started == 2; });
        EXPECT_EQ(pool.ThreadCount(), 2u);  // two tasks wait in the queue, no third thread
        // Stays true, so the two queued tasks pass their wait without blocking once a worker picks
        // them up.
        release = true;
        changed.notify_all();
    }
    pool.WaitIdle();
    EXPECT_EQ(finished, 4);
    EXPECT_LE(pool.ThreadCount(), 2u);
}

TEST(WorkerPoolTest, AFailingTaskIsLoggedAndTheWorkerGoesOn) {
    Debug::SetConsoleEnabled(false);
    ExpectErrorLog expected("task failed");
    // The single worker slot has to serve both tasks, so ran reaches 1 only if the pool carries on
    // after the exception.
    WorkerPool pool(1);
    std::atomic<int> ran{0};
    pool.Submit([] { throw std::runtime_error("task failed"); });
    pool.Submit([&] { ++ran; });
    pool.WaitIdle();
    EXPECT_EQ(ran.load(), 1);
}

}  // namespace
