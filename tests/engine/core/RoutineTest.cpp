/*
 * Runs C++20 coroutines on behaviours and checks when each kind of wait resumes, who owns a
 * suspended routine and what ends it early. StartCoroutine runs the body up to its first real
 * wait; after that, the frames driven by the fixture resume it. Routines write to the shared event
 * list, so the order of entries shows the order of resumption. Deactivating or destroying the host
 * object drops its routines along with their locals, while an awaited routine lives and dies with
 * its caller.
 */
#include "tests/engine/core/EngineFixture.h"

#include <memory>
#include "tests/support/ErrorLogWatch.h"

using V = std::vector<std::string>;

namespace {
// A behaviour that runs routines handed to it; records through EngineTest::Record.
struct Host : Behaviour {};

Host* MakeHost(const char* name = "host") { return GameObject::Create(name)->AddComponent<Host>(); }

struct Frame : Behaviour {
    // The frame number in the entry lets a test tell whether a routine resumed in the same frame
    // as this Update.
    void Update() override { EngineTest::Record("Update" + std::to_string(Time::frameCount())); }
};

// Something with isDone(), like a web request.
struct FakeRequest {
    bool done = false;
    bool isDone() const { return done; }
};
}  // namespace

TEST_F(EngineTest, RoutineRunsSynchronouslyUntilItsFirstWait) {
    Host* h = MakeHost();
    // State is passed as parameters because the coroutine frame keeps those. Captures are read
    // through the lambda object, which would have to outlive the routine. A reference parameter
    // still needs its target to live until the last resume.
    auto r = [](bool& flag) -> Routine {
        flag = true;
        co_await NextFrame{};
        EngineTest::Record("after");
    };
    bool flag = false;
    Coroutine c = h->StartCoroutine(r(flag));
    EXPECT_TRUE(flag);
    EXPECT_TRUE(c);
    EXPECT_FALSE(c.isDone());
    EXPECT_TRUE(events().empty());
    Frames(1);
    EXPECT_EQ(events(), (V{"after"}));
    EXPECT_TRUE(c.isDone());
    // A finished routine leaves the host's list without an explicit stop.
    EXPECT_EQ(h->runningRoutineCount(), 0);
}

TEST_F(EngineTest, RoutineThatNeverWaitsCompletesInsideStart) {
    Host* h = MakeHost();
    auto r = []() -> Routine {
        EngineTest::Record("ran");
        co_return;
    };
    Coroutine c = h->StartCoroutine(r());
    EXPECT_EQ(events(), (V{"ran"}));
    // The handle is valid to ask even though the routine ended before StartCoroutine returned it.
    EXPECT_TRUE(c.isDone());
}

TEST_F(EngineTest, NextFrameResumesAfterTheNextUpdate) {
    NoFixedSteps();
    GameObject::Create("f")->AddComponent<Frame>();
    Host* h = MakeHost();
    Frames(1);  // Start of Frame
    // Drops what the first frame recorded, so the expected list begins with frame 2.
    events().clear();
    auto r = []() -> Routine {
        for (int i = 0; i < 2; ++i) {
            co_await NextFrame{};
            EngineTest::Record("resumed" + std::to_string(Time::frameCount()));
        }
    };
    h->StartCoroutine(r());
    Frames(2);
    // Equal numbers in each pair show that the routine resumes in the same frame as the Update,
    // and after it.
    EXPECT_EQ(events(), (V{"Update2", "resumed2", "Update3", "resumed3"}));
}

// Table of timed waits: seconds to wait, time scale, frames at 1/60 s until it resumes.
struct TimedCase {
    const char* name;
    bool realtime;
    float seconds;
    float timeScale;
    // Equals the loop's cap of 1000 for a wait that must never finish.
    int framesToResume;
};

class TimedWaitTest : public EngineTest, public ::testing::WithParamInterface<TimedCase> {};

TEST_P(TimedWaitTest, ResumesWhenItsClockReachesTheTarget) {
    const TimedCase& tc = GetParam();
    Time::SetTimeScale(tc.timeScale);
    Host* h = MakeHost();
    bool resumed = false;
    auto r = [](bool realtime, float s, bool& out) -> Routine {
        if (realtime) {
            co_await WaitForSecondsRealtime{s};
        } else {
            co_await WaitForSeconds{s};
        }
        out = true;
    };
    h->StartCoroutine(r(tc.realtime, tc.seconds, resumed));
    int frames = 0;
    // The cap ends the loop for a wait on a frozen clock, which would otherwise spin forever.
    while (!resumed && frames < 1000) {
        // Ticks the engine directly with a fixed step, so the frame count depends on the clocks
        // alone and not on the machine's speed.
        Engine::Tick(1.0 / 60.0);
        ++frames;
    }
    EXPECT_EQ(frames, tc.framesToResume) << tc.name;
}

// At scale 0.5 each frame adds 1/120 s of game time, so 0.5 s takes 60 frames; the realtime wait
// ignores the scale and needs 30. At scale 0 game time stands still, and 1000 is the loop's cap,
// not a resume.
INSTANTIATE_TEST_SUITE_P(Waits, TimedWaitTest,
                         ::testing::Values(TimedCase{"scaled 0.5 s", false, 0.5f, 1.0f, 30},
                                           TimedCase{"scaled at half speed", false, 0.5f, 0.5f, 60},
                                           TimedCase{"zero waits one frame", false, 0.0f, 1.0f, 1},
                                           TimedCase{"realtime ignores scale", true, 0.5f, 0.25f, 30},
                                           TimedCase{"scaled frozen at scale 0", false, 0.1f, 0.0f, 1000}),
                         [](const ::testing::TestParamInfo<TimedCase>& param) {
                             std::string n = param.param.name;
                             // GoogleTest accepts only letters, digits and underscores in these
                             // names, so "scaled 0.5 s" becomes "scaled_0_5_s". The cast is needed
                             // because isalnum is undefined for negative char values.
                             for (char& c : n) c = std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
                             return n;
                         });

TEST_F(EngineTest, WaitUntilAndWaitWhileCheckAtOnceThenEveryFrame) {
    NoFixedSteps();
    Host* h = MakeHost();
    int checks = 0;
    bool open = false;
    auto r = [](int& n, bool& gate) -> Routine {
        co_await WaitUntil{[] { return true; }};  // already true: no suspension
        EngineTest::Record("passed");
        // Counts its calls, so the test can see how often the condition is asked as well as when
        // it lets the routine through.
        co_await WaitUntil{[&] {
            ++n;
            return gate;
        }};
        EngineTest::Record("opened");
        co_await WaitWhile{[&] { return gate; }};
        EngineTest::Record("closed");
    };
    h->StartCoroutine(r(checks, open));
    EXPECT_EQ(events(), (V{"passed"}));
    EXPECT_EQ(checks, 1);
    Frames(3);
    // One check inside StartCoroutine plus one in each of the three frames.
    EXPECT_EQ(checks, 4);
    open = true;
    // The gate is still true when the following WaitWhile first looks at it, so the routine
    // suspends again and "closed" has to wait for a later frame.
    Frames(1);
    EXPECT_EQ(events(), (V{"passed", "opened"}));
    open = false;
    Frames(1);
    EXPECT_EQ(events(), (V{"passed", "opened", "closed"}));
}

TEST_F(EngineTest, AwaitingAnythingWithIsDone) {
    Host* h = MakeHost();
    FakeRequest request;
    auto shared = std::make_shared<FakeRequest>();
    // The plain request is held by reference and must outlive the wait; the shared pointer is
    // copied into the coroutine frame, which keeps its request alive.
    auto r = [](FakeRequest& req, std::shared_ptr<FakeRequest> sp) -> Routine {
        co_await req;
        EngineTest::Record("request");
        co_await sp;
        EngineTest::Record("shared");
    };
    h->StartCoroutine(r(request, shared));
    // A few frames with neither request done prove that the routine is polling and not just
    // waiting one frame.
    Frames(3);
    EXPECT_TRUE(events().empty());
    request.done = true;
    Frames(1);
    shared->done = true;
    Frames(1);
    EXPECT_EQ(events(), (V{"request", "shared"}));
}

TEST_F(EngineTest, EndOfFrameAndFixedUpdateWaits) {
    NoFixedSteps();
    struct Late : Behaviour {
        void LateUpdate() override { EngineTest::Record("LateUpdate"); }
    };
    GameObject::Create("l")->AddComponent<Late>();
    Host* h = MakeHost();
    Frames(1);
    events().clear();
    auto eof = []() -> Routine {
        co_await WaitForEndOfFrame{};
        EngineTest::Record("eof" + std::to_string(Time::frameCount()));
        co_await WaitForEndOfFrame{};
        EngineTest::Record("eof" + std::to_string(Time::frameCount()));
    };
    h->StartCoroutine(eof());  // between frames: the next frame's end
    Frames(2);
    // The second wait begins at the end of frame 2 and must not complete there again; it resumes
    // at the end of frame 3.
    EXPECT_EQ(events(), (V{"LateUpdate", "eof2", "LateUpdate", "eof3"}));

    // WaitForFixedUpdate resumes inside the first fixed step after it began, after FixedUpdate.
    struct Fixed : Behaviour {
        void FixedUpdate() override { EngineTest::Record("FixedUpdate" + std::to_string(Time::frameCount())); }
    };
    GameObject::Create("fx")->AddComponent<Fixed>();
    Frames(1);
    Time::SetFixedDeltaTime(0.05f);
    Frames(4);  // catch up with the game time
    events().clear();
    auto fixed = []() -> Routine {
        co_await WaitForFixedUpdate{};
        // Notes whether the engine says it is inside a fixed step, since the frame number alone
        // could not tell that from a resume in Update.
        EngineTest::Record("fixed" + std::to_string(Time::frameCount()) + (Time::inFixedTimeStep() ? " in step" : ""));
    };
    h->StartCoroutine(fixed());
    Frames(4);  // 4 frames of 1/60 s contain one 0.05 s step
    // The clipped word matches both "FixedUpdate" and "fixed", whose first letters differ in case.
    V fixedEvents = Only(events(), "ixed");
    // Stops the test before the two entries are indexed if the step did not happen.
    ASSERT_GE(fixedEvents.size(), 2u);
    // Cuts off the prefix and keeps the frame number, so the check holds whichever of the four
    // frames contained the step.
    std::string frame = fixedEvents[0].substr(std::string("FixedUpdate").size());
    EXPECT_EQ(fixedEvents[1], "fixed" + frame + " in step");
}

TEST_F(EngineTest, NestedRoutineRunsInsideTheCaller) {
    NoFixedSteps();
    Host* h = MakeHost();
    auto child = [](int id) -> Routine {
        EngineTest::Record("child" + std::to_string(id) + " start");
        co_await NextFrame{};
        EngineTest::Record("child" + std::to_string(id) + " end");
    };
    // Captures child by reference, and each resume reads it through this lambda. Both are locals
    // of the test and so live through the last Frames call.
    auto parent = [&]() -> Routine {
        EngineTest::Record("parent start");
        co_await child(1);
        EngineTest::Record("parent middle");
        co_await child(2);
        EngineTest::Record("parent end");
    };
    Coroutine c = h->StartCoroutine(parent());
    EXPECT_EQ(events(), (V{"parent start", "child1 start"}));
    Frames(1);
    // One frame carries the chain through the end of the first child, the parent's next lines and
    // the start of the second child; returning to the caller costs no extra frame.
    EXPECT_EQ(events(), (V{"parent start", "child1 start", "child1 end", "parent middle", "child2 start"}));
    Frames(1);
    EXPECT_EQ(events().back(), "parent end");
    EXPECT_TRUE(c.isDone());
}

TEST_F(EngineTest, AwaitingAnotherStartedCoroutine) {
    Host* h = MakeHost();
    auto slow = []() -> Routine {
        co_await WaitForSeconds{0.1f};
        EngineTest::Record("slow done");
    };
    auto waiter = [&]() -> Routine {
        // Awaits a handle: slow is a routine of its own on the host, not one nested in the waiter.
        co_await h->StartCoroutine(slow());
        EngineTest::Record("waiter done");
    };
    h->StartCoroutine(waiter());
    // Ten frames are about 0.167 s, enough for the 0.1 s wait and the waiter behind it.
    Frames(10);
    EXPECT_EQ(events(), (V{"slow done", "waiter done"}));
}

namespace {
// Counts destructions of routine locals, to show that abandoned frames are destroyed.
struct Guard {
    int* count;
    ~Guard() { ++*count; }
};
}  // namespace

TEST_F(EngineTest, DeactivatingTheObjectAbandonsRoutinesButDisablingDoesNot) {
    Host* h = MakeHost();
    int destroyed = 0;
    auto loop = [](int* d) -> Routine {
        Guard g{d};
        // The loop has no exit, so the guard's destructor can run only when the suspended frame
        // itself is destroyed.
        while (true) {
            co_await NextFrame{};
            EngineTest::Record("tick");
        }
    };
    h->StartCoroutine(loop(&destroyed));
    // Disabling the behaviour stops its own callbacks but not its routines; deactivating the
    // object below is what drops them.
    h->SetEnabled(false);
    Frames(2);
    EXPECT_EQ(events(), (V{"tick", "tick"}));
    EXPECT_EQ(destroyed, 0);
    h->gameObject()->SetActive(false);
    EXPECT_EQ(destroyed, 1) << "the frame and its locals are destroyed at once";
    EXPECT_EQ(h->runningRoutineCount(), 0);
    h->gameObject()->SetActive(true);
    Frames(2);
    EXPECT_EQ(events().size(), 2u) << "reactivation does not revive it";
}

TEST_F(EngineTest, DestroyingTheObjectAbandonsNestedRoutines) {
    Host* h = MakeHost();
    int destroyed = 0;
    auto inner = [](int* d) -> Routine {
        Guard g{d};
        // Far longer than the test runs, so the wait cannot end on its own and hide a missing
        // cleanup.
        co_await WaitForSeconds{100.0f};
        EngineTest::Record("inner resumed");
    };
    auto outer = [&](int* d) -> Routine {
        Guard g{d};
        co_await inner(d);
        EngineTest::Record("outer resumed");
    };
    h->StartCoroutine(outer(&destroyed));
    Object::Destroy(h->gameObject());
    Frames(1);
    // One guard from the outer frame and one from the inner: dropping the caller also destroys the
    // routine it was waiting for.
    EXPECT_EQ(destroyed, 2);
    EXPECT_TRUE(events().empty());
}

TEST_F(EngineTest, StartOnInactiveObjectIsRefused) {
    Host* h = MakeHost();
    h->gameObject()->SetActive(false);
    Debug::Capture capture;
    bool ran = false;
    auto r = [](bool& out) -> Routine {
        out = true;
        co_return;
    };
    Coroutine c = h->StartCoroutine(r(ran));
    EXPECT_FALSE(c);
    // An empty handle counts as done, so code that waits for a refused routine does not hang.
    EXPECT_TRUE(c.isDone());
    // Calling the lambda only creates the routine; its body is entered by StartCoroutine, and a
    // refused start never gets there.
    EXPECT_FALSE(ran);
    EXPECT_TRUE(capture.Contains(Debug::Level::Warning, "inactive"));
}

TEST_F(EngineTest, StopCoroutineFromOutsideAndFromInside) {
    Host* h = MakeHost();
    auto forever = []() -> Routine {
        while (true) co_await NextFrame{};
    };
    Coroutine a = h->StartCoroutine(forever());
    Coroutine b = h->StartCoroutine(forever());
    h->StopCoroutine(a);
    EXPECT_TRUE(a.isDone());
    EXPECT_FALSE(b.isDone());

    auto selfStop = [](Host* host) -> Routine {
        // Stops b and also the routine making the call. Its frame is still executing, so it
        // carries on to its next wait and is simply not resumed from there.
        host->StopAllCoroutines();
        EngineTest::Record("runs on to its next wait");
        co_await NextFrame{};
        EngineTest::Record("never");
    };
    h->StartCoroutine(selfStop(h));
    EXPECT_TRUE(b.isDone());
    Frames(2);
    EXPECT_EQ(events(), (V{"runs on to its next wait"}));
    EXPECT_EQ(h->runningRoutineCount(), 0);
}

TEST_F(EngineTest, ExceptionInARoutineEndsItAndIsLogged) {
    Host* h = MakeHost();
    ExpectErrorLog expected("routine failed");
    Debug::Capture capture;
    auto child = []() -> Routine {
        // Waiting first makes the exception surface while a frame resumes the routine, not inside
        // StartCoroutine.
        co_await NextFrame{};
        throw std::runtime_error("routine failed");
    };
    auto parent = [&]() -> Routine {
        co_await child();
        EngineTest::Record("parent continued");
    };
    Coroutine c = h->StartCoroutine(parent());
    Frames(2);
    EXPECT_TRUE(capture.Contains(Debug::Level::Exception, "routine failed"));
    EXPECT_TRUE(c.isDone());
    // The exception passes through the parent's co_await and ends the parent too, so its next line
    // never runs.
    EXPECT_TRUE(events().empty());
}

TEST_F(EngineTest, YieldInstructionVariantAndCustomWaits) {
    Host* h = MakeHost();
    struct Counter : CustomYieldInstruction {
        mutable int left = 3;
        // Each call uses up one count: with left at 3, three calls return true and the fourth
        // returns false. The method is const, hence the mutable field.
        bool keepWaiting() const override { return left-- > 0; }
    };
    auto r = []() -> Routine {
        // The variant holds a wait chosen at run time, so one co_await can serve different kinds.
        YieldInstruction wait = WaitForSeconds{0.05f};
        co_await wait;
        EngineTest::Record("variant");
        Counter counter;
        co_await counter;
        EngineTest::Record("custom");
    };
    h->StartCoroutine(r());
    Frames(3);
    EXPECT_EQ(events(), (V{"variant"}));
    // The 0.05 s wait ends in frame 3, where the counter is asked for the first time; frames 4 and
    // 5 keep waiting and frame 6 lets it through.
    Frames(3);
    EXPECT_EQ(events(), (V{"variant", "custom"}));
}

TEST_F(EngineTest, ConditionThatDeactivatesItsOwnerIsSafe) {
    Host* h = MakeHost();
    int checks = 0;
    auto r = [](Host* host, int& n) -> Routine {
        co_await WaitUntil{[host, &n] {
            // The first check happens in StartCoroutine and the second in the next frame. That one
            // drops the routine while its own condition is still running, so the frame holding the
            // closure must not be freed before the lambda returns.
            if (++n == 2) host->gameObject()->SetActive(false);
            return false;
        }};
        EngineTest::Record("never");
    };
    h->StartCoroutine(r(h, checks));
    Frames(3);
    // Two further frames ran without another check, so the dropped wait is no longer polled.
    EXPECT_EQ(checks, 2);
    EXPECT_EQ(h->runningRoutineCount(), 0);
    EXPECT_TRUE(events().empty());
}
