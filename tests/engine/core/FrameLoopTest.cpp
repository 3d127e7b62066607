/*
 * Tests the frame loop: the order of phases inside one tick, fixed stepping, scaled and clamped
 * time, the virtual clock, trigger delivery, shutdown and the headless runner. The tests put small
 * systems or behaviours into the engine, or drive the clock directly, feed in chosen frame lengths
 * and compare the event log, counters or time values with exact results. Where creation and start
 * events would blur a comparison, the log is cleared first.
 */
#include "tests/engine/core/EngineFixture.h"

#include <chrono>

#include "engine/core/Clock.h"
#include "engine/core/HeadlessRunner.h"
#include "tests/support/Clocks.h"
#include "tests/support/ErrorLogWatch.h"

using V = std::vector<std::string>;

namespace {
// Logs each system hook under the instance's name, so two instances show how their order values
// sort the calls within a phase.
struct RecordingSystem : EngineSystem {
    explicit RecordingSystem(std::string n) : name(std::move(n)) {}
    void BeginFrame() override { EngineTest::Record(name + ".BeginFrame"); }
    void PhysicsStep(float dt) override {
        EngineTest::Record(name + ".PhysicsStep");
        lastDt = dt;
    }
    void BeforeUpdate() override { EngineTest::Record(name + ".BeforeUpdate"); }
    void Render() override { EngineTest::Record(name + ".Render"); }
    void EndFrame() override { EngineTest::Record(name + ".EndFrame"); }
    void Shutdown() override { EngineTest::Record(name + ".Shutdown"); }
    std::string name;
    float lastDt = 0.0f;
};

struct Looper : Recorder {
    Looper() : Recorder("b") {}
    // Keeps the recorded Start and launches one endless routine per wait kind, so the log shows
    // where in the frame each kind resumes.
    void Start() override {
        Recorder::Start();
        StartCoroutine(Waits(WaitKind::NextFrame));
        StartCoroutine(Waits(WaitKind::EndOfFrame));
        StartCoroutine(Waits(WaitKind::FixedUpdate));
    }
    // The wait comes before the record in each branch, so the first pass up to co_await logs
    // nothing and every entry marks a resume.
    Routine Waits(WaitKind kind) {
        while (true) {
            switch (kind) {
                case WaitKind::NextFrame:
                    co_await NextFrame{};
                    EngineTest::Record("routine.NextFrame");
                    break;
                case WaitKind::EndOfFrame:
                    co_await WaitForEndOfFrame{};
                    EngineTest::Record("routine.EndOfFrame");
                    break;
                default:
                    co_await WaitForFixedUpdate{};
                    EngineTest::Record("routine.FixedUpdate");
                    break;
            }
        }
    }
};
}  // namespace

TEST_F(EngineTest, OneFrameRunsInTheDocumentedOrder) {
    // Added against the order of their values, so the expected log proves sorting by value, lowest
    // first, and not by insertion.
    Engine::AddSystem(std::make_unique<RecordingSystem>("late"), 10);
    Engine::AddSystem(std::make_unique<RecordingSystem>("early"), -10);
    GameObject::Create("b")->AddComponent<Looper>();
    Engine::Tick(0.02);  // Start; routines begin waiting
    events().clear();
    struct Victim : Recorder {
        Victim() : Recorder("victim") {}
    };
    auto* victim = GameObject::Create("v")->AddComponent<Victim>();
    // Disabling now uses up OnDisable, and the clear below drops it, so the measured frame shows
    // only OnDestroy for the victim.
    victim->SetEnabled(false);
    Object::Destroy(victim->gameObject());
    events().clear();

    Engine::Tick(0.02);  // exactly one fixed step
    EXPECT_EQ(events(), (V{"early.BeginFrame", "late.BeginFrame", "b.FixedUpdate", "early.PhysicsStep",
                           "late.PhysicsStep", "routine.FixedUpdate", "early.BeforeUpdate", "late.BeforeUpdate",
                           "b.Update", "routine.NextFrame", "b.LateUpdate", "early.Render", "late.Render",
                           "routine.EndOfFrame", "victim.OnDestroy", "early.EndFrame", "late.EndFrame"}));
}

// Fixed steps per frame: frames of `dt` at `scale` for `frames` frames make `steps` steps.
struct FixedCase {
    double dt;
    float scale;
    int frames;
    int steps;
};

class FixedStepTest : public EngineTest, public ::testing::WithParamInterface<FixedCase> {};

TEST_P(FixedStepTest, StepsFollowTheScaledAccumulator) {
    const FixedCase& c = GetParam();
    struct Counter : Behaviour {
        int n = 0;
        float dtSeen = 0.0f;
        void FixedUpdate() override {
            ++n;
            dtSeen = Time::deltaTime();
        }
    };
    auto* counter = GameObject::Create("c")->AddComponent<Counter>();
    Time::SetTimeScale(c.scale);
    // A zero-length tick runs Start without adding game time, so the counted steps come from the
    // loop below.
    Engine::Tick(0.0);  // Start
    for (int i = 0; i < c.frames; ++i) Engine::Tick(c.dt);
    EXPECT_EQ(counter->n, c.steps) << "dt " << c.dt << " scale " << c.scale;
    if (counter->n > 0) {
        EXPECT_FLOAT_EQ(counter->dtSeen, 0.02f) << "deltaTime is fixedDeltaTime inside FixedUpdate";
    }
}

INSTANTIATE_TEST_SUITE_P(Accumulator, FixedStepTest,
                         ::testing::Values(FixedCase{1.0 / 60.0, 1.0f, 60, 50},   // 1 s
                                           FixedCase{1.0 / 60.0, 2.0f, 60, 100},  // 2 s of game time
                                           FixedCase{1.0 / 60.0, 0.5f, 60, 25}, FixedCase{1.0 / 60.0, 0.0f, 60, 0},
                                           FixedCase{0.02, 1.0f, 10, 10},
                                           FixedCase{0.1, 1.0f, 3, 15},    // five steps per frame
                                           FixedCase{2.0, 1.0f, 1, 16}));  // stall clamped to 1/3 s

TEST_F(EngineTest, TimeValuesFollowScaleAndClamp) {
    Time::SetTimeScale(0.5f);
    Engine::Tick(0.1);
    EXPECT_FLOAT_EQ(Time::deltaTime(), 0.05f);
    EXPECT_FLOAT_EQ(Time::unscaledDeltaTime(), 0.1f);
    EXPECT_FLOAT_EQ(Time::time(), 0.05f);
    EXPECT_FLOAT_EQ(Time::unscaledTime(), 0.1f);
    Engine::Tick(1.0);  // clamped to maximumDeltaTime for game time
    // The clamp comes before the scale: 1/3 s * 0.5 = 0.1667 s. Scaling first would give 0.5 s and
    // then clamp to 1/3 s. Unscaled time takes the full second, 0.1 + 1.0 = 1.1.
    EXPECT_NEAR(Time::deltaTime(), 0.5f / 3.0f, 1e-6);
    EXPECT_FLOAT_EQ(Time::unscaledTime(), 1.1f);
    EXPECT_FLOAT_EQ(Time::realtimeSinceStartup(), 1.1f);
    EXPECT_EQ(Time::frameCount(), 2);
    ExpectErrorLog expected("SetTimeScale");
    Debug::Capture capture;
    Time::SetTimeScale(-1.0f);
    // A negative scale is refused with an error, and the earlier 0.5 stays in force.
    EXPECT_FLOAT_EQ(Time::timeScale(), 0.5f);
    EXPECT_TRUE(capture.Contains(Debug::Level::Error, "SetTimeScale"));
}

TEST_F(EngineTest, VirtualClockAdvancesWithTheLoop) {
    TestClocks::VirtualClockScope clock(Clock::TimePoint{std::chrono::seconds{1'700'000'000}});
    Time::SetTimeScale(0.0f);  // wall time follows the unscaled dt
    for (int i = 0; i < 600; ++i) Engine::Tick(0.1);
    // 600 ticks of 0.1 s move the wall clock by 60 s although game time stands still.
    EXPECT_EQ(Clock::Get().UnixMillis(), 1'700'000'000'000LL + 60'000);
}

// The monotonic reading follows elapsed time only: moving the wall time by hand, back or forward,
// leaves it where it is; a backward Set or Advance does not take it back.
TEST_F(EngineTest, MonotonicReadingIgnoresWallClockChanges) {
    using std::chrono::hours;
    using std::chrono::milliseconds;
    Clock& clock = Clock::Get();
    clock.UseVirtual(Clock::TimePoint{std::chrono::seconds{1'700'000'000}});
    const std::int64_t mono0 = clock.MonotonicMillis();
    for (int i = 0; i < 10; ++i) Engine::Tick(0.1);
    EXPECT_EQ(clock.MonotonicMillis() - mono0, 1000);
    clock.SetWallClock(clock.Now() - hours(5));
    clock.SetWallClock(clock.Now() + hours(2));
    EXPECT_EQ(clock.MonotonicMillis() - mono0, 1000);
    // The ticks add 1000 ms, and the two wall changes sum to -5 h + 2 h = -3 h, at 3'600'000 ms
    // per hour.
    EXPECT_EQ(clock.UnixMillis(), 1'700'000'000'000LL + 1000 - 3 * 3'600'000);
    clock.Advance(milliseconds(-60'000));
    clock.Set(clock.Now() - hours(1));
    EXPECT_EQ(clock.MonotonicMillis() - mono0, 1000);
    clock.Advance(milliseconds(500));
    // Forward moves by Advance and Set count as elapsed time, unlike those by SetWallClock: 1000 +
    // 500 + 250 = 1750.
    clock.Set(clock.Now() + milliseconds(250));
    EXPECT_EQ(clock.MonotonicMillis() - mono0, 1750);
    clock.UseSystem();
    const std::int64_t steady = clock.MonotonicMillis();
    // Real time gives no predictable value, so the check is only that a later reading is not
    // smaller.
    EXPECT_GE(clock.MonotonicMillis(), steady);
}

TEST_F(EngineTest, TriggerMessagesReachEveryBehaviourOfAnActiveObject) {
    struct Trig : Behaviour {
        void OnTriggerEnter(Collider* other) override { EngineTest::Record(other ? "enter other" : "enter"); }
        void OnTriggerExit(Collider*) override { EngineTest::Record("exit"); }
    };
    GameObject* go = GameObject::Create("t");
    go->AddComponent<Trig>()->SetEnabled(false);  // disabled ones hear triggers too
    Engine::SendTriggerEnter(go, nullptr);
    Engine::SendTriggerExit(go, nullptr);
    // The message sent after this is dropped, so the log holds no second "enter".
    go->SetActive(false);
    Engine::SendTriggerEnter(go, nullptr);
    EXPECT_EQ(events(), (V{"enter", "exit"}));
}

TEST_F(EngineTest, ShutdownSendsQuitThenRunsHooksThenShutsSystemsDown) {
    Engine::AddSystem(std::make_unique<RecordingSystem>("sys"));
    GameObject::Create("a")->AddComponent<Recorder>("a");
    Engine::AddShutdownHook([] { EngineTest::Record("hook"); });
    events().clear();
    Engine::Shutdown();
    // A repeated shutdown must add nothing to the log.
    Engine::Shutdown();
    EXPECT_EQ(events(), (V{"a.OnApplicationQuit", "a.OnDisable", "a.OnDestroy", "hook", "sys.Shutdown"}));
    EXPECT_FALSE(Engine::Tick(0.1));
}

TEST_F(EngineTest, SystemsCanBeRemovedFromTheirOwnHook) {
    struct SelfRemoving : EngineSystem {
        void BeforeUpdate() override {
            // Recorded before the removal, so the hook uses nothing of the system once it is taken
            // out. The loop has to cope with its list changing during the phase; the later frames
            // show that the hook is no longer called.
            EngineTest::Record("once");
            Engine::RemoveSystem(this);
        }
    };
    Engine::AddSystem(std::make_unique<SelfRemoving>());
    Frames(3);
    EXPECT_EQ(events(), (V{"once"}));
    EXPECT_EQ(Engine::Systems().size(), 0u);
}

// ---- headless runner ----

TEST_F(EngineTest, HeadlessRunnerStopsOnFrameCount) {
    auto r = HeadlessRunner::Run({.dt = 1.0 / 60.0, .maxFrames = 90});
    EXPECT_EQ(r.reason, HeadlessRunner::StopReason::FrameLimit);
    EXPECT_EQ(r.frames, 90);
    EXPECT_EQ(Time::frameCount(), 90);
}

TEST_F(EngineTest, HeadlessRunnerStopsOnGameSeconds) {
    Time::SetTimeScale(2.0f);
    auto r = HeadlessRunner::Run({.dt = 0.1, .maxGameSeconds = 10.0});
    EXPECT_EQ(r.reason, HeadlessRunner::StopReason::GameTimeLimit);
    // Each frame adds 0.1 * 2 = 0.2 s of game time, so 10 s takes 50 frames; unscaled time would
    // need 100.
    EXPECT_EQ(r.frames, 50);
}

TEST_F(EngineTest, HeadlessRunnerStopsOnQuitAndOnTheStopFlag) {
    struct Quitter : Behaviour {
        void Update() override {
            if (Time::frameCount() == 5) Engine::Quit();
        }
    };
    GameObject::Create("q")->AddComponent<Quitter>();
    // No limit is passed, so the run ends through the Quit call.
    auto r = HeadlessRunner::Run({});
    EXPECT_EQ(r.reason, HeadlessRunner::StopReason::Quit);
    EXPECT_EQ(r.frames, 5);

    // Clears the earlier quit, the Quitter and the frame count. A Quitter left in place would end
    // the next run at frame 5, before the flag is set at 7.
    Engine::ResetForTests();
    std::atomic<bool> stop{false};
    struct Stopper : Behaviour {
        // A local struct cannot use the test's local variables, so the flag comes in as a pointer;
        // it must be set before the first Update.
        std::atomic<bool>* flag = nullptr;
        void Update() override {
            if (Time::frameCount() == 7) flag->store(true);
        }
    };
    GameObject::Create("s")->AddComponent<Stopper>()->flag = &stop;
    r = HeadlessRunner::Run({.stop = &stop});
    EXPECT_EQ(r.reason, HeadlessRunner::StopReason::StopFlag);
    EXPECT_EQ(r.frames, 7);

    Engine::ResetForTests();
    Engine::RequestStopFromSignal();  // what the SIGINT handler does
    // Zero frames shows that a request made beforehand is seen ahead of the first tick.
    r = HeadlessRunner::Run({});
    EXPECT_EQ(r.reason, HeadlessRunner::StopReason::Quit);
    EXPECT_EQ(r.frames, 0);
}
