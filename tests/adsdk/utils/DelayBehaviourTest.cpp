/*
 * Drives the delayed calls, condition loops and web request routines of DelayBehaviour by ticking
 * the engine by hand. Each test makes a request on a component of a fresh object, advances a known
 * number of frames and compares how often the actions ran. Delayer makes the needed operations
 * callable from the tests. Work belongs to the active object: deactivating it abandons what is
 * pending, and requests made while it is inactive are lost.
 */
#include "engine/delay/DelayBehaviour.h"

#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>

#include <gtest/gtest.h>

#include "engine/core/Debug.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/services/WebRequest.h"

namespace {

using VelomarkAds::DelayBehaviour;
using VelomarkAds::DownloadHandler;

// Opens the protected delayed-call operations to the tests.
class Delayer : public DelayBehaviour {
public:
    using DelayBehaviour::DebugLog;
    using DelayBehaviour::DelayDo;
    using DelayBehaviour::LoopDelayDo;
    using DelayBehaviour::StartWebRequest;
};

// Resets the engine before and after each test, so routines and time settings of one test do not
// reach the next. The object and its component are raw pointers that the fixture does not delete.
class DelayBehaviourTest : public ::testing::Test {
protected:
    void SetUp() override {
        Engine::ResetForTests();
        Debug::SetConsoleEnabled(false);
        Time::SetFixedDeltaTime(1000.0f);  // no fixed steps: frames only
        object = GameObject::Create("WorkerTask");
        delayer = object->AddComponent<Delayer>();
    }
    void TearDown() override { Engine::ResetForTests(); }

    static void Frames(int n, double dt = 1.0 / 60.0) {
        for (int i = 0; i < n; ++i) Engine::Tick(dt);
    }

    GameObject* object = nullptr;
    Delayer* delayer = nullptr;
    int runs = 0;
};

// The call itself does not run the action; the first tick does, and three further ticks show that
// it is not repeated.
TEST_F(DelayBehaviourTest, ActionRunsAtTheEndOfTheFrame) {
    delayer->DelayDo([this] { ++runs; });
    EXPECT_EQ(runs, 0);
    Frames(1);
    EXPECT_EQ(runs, 1);
    Frames(3);
    EXPECT_EQ(runs, 1);
}

// The loop's condition is already false, so on an active object its action would run inside the
// call. Here even that one is dropped, and reactivation brings nothing back.
TEST_F(DelayBehaviourTest, InactiveObjectDropsTheRequestForGood) {
    object->SetActive(false);
    delayer->DelayDo([this] { ++runs; });
    delayer->DelayDo(WaitForSeconds{0.1f}, [this] { ++runs; });
    delayer->LoopDelayDo([] { return false; }, [this] { ++runs; });
    EXPECT_EQ(runs, 0);
    Frames(2);
    object->SetActive(true);
    Frames(30);
    EXPECT_EQ(runs, 0);
    EXPECT_EQ(delayer->runningRoutineCount(), 0);
}

// The wait still occupies a routine until its time is over, although there is nothing to run
// afterwards.
TEST_F(DelayBehaviourTest, NullActionCompletesItsWait) {
    delayer->DelayDo(WaitForSeconds{0.05f}, nullptr);
    EXPECT_EQ(delayer->runningRoutineCount(), 1);
    Frames(10);
    EXPECT_EQ(delayer->runningRoutineCount(), 0);
}

TEST_F(DelayBehaviourTest, WaitsForScaledGameTime) {
    Time::SetTimeScale(0.5f);
    delayer->DelayDo(WaitForSeconds{1.0f}, [this] { ++runs; });
    Frames(19, 0.1);  // 0.95 s of game time
    EXPECT_EQ(runs, 0);
    // Two more frames bring the game time to 21 x 0.1 x 0.5 = 1.05 s. Checking at 20 frames would
    // land right on 1.0 s, where rounding could decide the result.
    Frames(2, 0.1);
    EXPECT_EQ(runs, 1);
}

TEST_F(DelayBehaviourTest, CustomWaitsHoldUntilTheirConditionChanges) {
    bool ready = false;
    // The three actions add 1, 10 and 100, so a total of 111 proves that each ran exactly once.
    delayer->DelayDo(WaitUntil{[&] { return ready; }}, [this] { runs += 1; });
    delayer->DelayDo(WaitWhile{[&] { return !ready; }}, [this] { runs += 10; });
    struct Flag : CustomYieldInstruction {
        const bool* ready;
        explicit Flag(const bool* r) : ready(r) {}
        bool keepWaiting() const override { return !*ready; }
    };
    delayer->DelayDo(std::make_shared<Flag>(&ready), [this] { runs += 100; });
    Frames(5);
    EXPECT_EQ(runs, 0);
    ready = true;
    Frames(1);
    EXPECT_EQ(runs, 111);
}

// 60 frames are a full second, twice the wait, so an action that had survived the deactivation
// would have run by then.
TEST_F(DelayBehaviourTest, DeactivationAbandonsAPendingAction) {
    delayer->DelayDo(WaitForSeconds{0.5f}, [this] { ++runs; });
    Frames(2);
    object->SetActive(false);
    object->SetActive(true);
    Frames(60);
    EXPECT_EQ(runs, 0);
}

TEST_F(DelayBehaviourTest, LoopDelayDoChecksAtOnceThenOncePerFrame) {
    delayer->LoopDelayDo([] { return false; }, [this] { ++runs; });
    EXPECT_EQ(runs, 1);  // before LoopDelayDo returned

    int checks = 0;
    int framesLeft = 3;
    // The comma counts the check before the condition is evaluated. framesLeft is 3 at the check
    // inside the call, then 2, 1 and 0 in the next three frames; the fourth check therefore ends
    // the loop and runs the action in that same frame.
    delayer->LoopDelayDo([&] { return ++checks, framesLeft-- > 0; }, [this] { runs += 10; });
    EXPECT_EQ(checks, 1);
    Frames(1);
    EXPECT_EQ(checks, 2);
    EXPECT_EQ(runs, 1);
    Frames(2);
    EXPECT_EQ(checks, 4);
    EXPECT_EQ(runs, 11);
    Frames(2);
    EXPECT_EQ(checks, 4);
}

TEST_F(DelayBehaviourTest, LoopWithAConditionThatStaysTrueNeverRuns) {
    int checks = 0;
    delayer->LoopDelayDo([&] { return ++checks, true; }, [this] { ++runs; });
    Frames(10);
    // One check inside the call plus one in each of the 10 frames.
    EXPECT_EQ(checks, 11);
    EXPECT_EQ(runs, 0);
    EXPECT_EQ(delayer->runningRoutineCount(), 1);
}

TEST_F(DelayBehaviourTest, DebugLogWritesObjectNameSpaceColonText) {
    Debug::Capture capture;
    delayer->DebugLog("x");
    ASSERT_EQ(capture.lines().size(), 1u);
    EXPECT_EQ(capture.lines()[0].text, "WorkerTask :x");
}

TEST_F(DelayBehaviourTest, WebRequestRoutineStartsOnlyWhenStartedAndHandsOverTheBody) {
    const auto file = std::filesystem::temp_directory_path() /
                      ("delay-" + std::to_string(std::random_device{}()) + ".txt");
    std::ofstream(file) << "payload";
    std::shared_ptr<WebRequest> request = WebRequest::Get("file://" + file.string());

    std::string body;
    // The handler keeps a reference to body, which must outlive the routine.
    Routine routine = Delayer::StartWebRequest(request,
                                               [&](const DownloadHandler& download) { body = download.text(); });
    EXPECT_EQ(WebRequest::pendingCount(), 0u);  // not sent before the routine starts

    delayer->StartCoroutine(std::move(routine));
    // Each turn lets the request make progress and then ticks a frame so that the waiting routine
    // can resume. The limit of 100 turns makes a lost request fail the expectation below instead
    // of hanging the test.
    for (int i = 0; i < 100 && body.empty(); ++i) {
        WebRequest::WaitAndPump(std::chrono::milliseconds(2000));
        Frames(1);
    }
    EXPECT_EQ(body, "payload");

    // The second form hands over the request itself, failed or not.
    std::string error;
    // A separate flag ends the loop, because waiting for a non-empty error would hide a handler
    // that was called without one.
    bool called = false;
    delayer->StartCoroutine(
        Delayer::StartWebRequest(WebRequest::Get("file:///no/such/file"), [&](const WebRequest& done) {
            called = true;
            error = done.error();
        }));
    for (int i = 0; i < 100 && !called; ++i) {
        WebRequest::WaitAndPump(std::chrono::milliseconds(2000));
        Frames(1);
    }
    EXPECT_TRUE(called);
    EXPECT_FALSE(error.empty());
    std::filesystem::remove(file);
    // A null request is refused by the call itself, before there is a routine to start.
    EXPECT_THROW((void)Delayer::StartWebRequest(std::shared_ptr<WebRequest>(), [](const WebRequest&) {}),
                 std::invalid_argument);
}

}  // namespace
