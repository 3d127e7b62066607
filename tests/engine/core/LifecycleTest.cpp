/*
 * Pins down when behaviour hooks run as objects are created, enabled, activated, parented and
 * destroyed. The tests change the state of a few objects, advance frames where an effect is
 * deferred, and compare the shared event log with the exact sequence. Awake and OnEnable run
 * inside the call that makes a behaviour live, while Start waits for the next tick and destruction
 * for the end of the frame. Clearing the log between steps lets a comparison cover just one
 * change.
 */
#include "tests/engine/core/EngineFixture.h"
#include "tests/support/ErrorLogWatch.h"

using V = std::vector<std::string>;

TEST_F(EngineTest, AddComponentOnActiveObjectAwakesAndEnablesAtOnceAndStartsNextFrame) {
    GameObject* go = GameObject::Create("a");
    go->AddComponent<Recorder>();
    EXPECT_EQ(events(), (V{"r.Awake", "r.OnEnable"}));
    events().clear();
    Engine::Tick(0.02);  // exactly one fixed step
    EXPECT_EQ(events(), (V{"r.Start", "r.FixedUpdate", "r.Update", "r.LateUpdate"}));
}

TEST_F(EngineTest, InactiveObjectAwakesWhenFirstActivated) {
    NoFixedSteps();
    GameObject* go = GameObject::Create("a");
    go->SetActive(false);
    // On an inactive object the new component gets no hooks, and ticks alone do not wake it.
    auto* r = go->AddComponent<Recorder>();
    Frames(2);
    EXPECT_TRUE(events().empty());
    EXPECT_FALSE(r->isActiveAndEnabled());
    go->SetActive(true);
    EXPECT_EQ(events(), (V{"r.Awake", "r.OnEnable"}));
    events().clear();
    Engine::Tick(1.0 / 60.0);
    EXPECT_EQ(events(), (V{"r.Start", "r.Update", "r.LateUpdate"}));
}

TEST_F(EngineTest, DisabledBehaviourIsAwokenButNotEnabledOrStarted) {
    NoFixedSteps();
    GameObject* go = GameObject::Create("a");
    go->SetActive(false);
    auto* r = go->AddComponent<Recorder>();
    r->SetEnabled(false);
    // Awake depends on the object being active, not on the component's own flag; OnEnable and
    // Start need both.
    go->SetActive(true);
    EXPECT_EQ(events(), (V{"r.Awake"}));
    Frames(2);
    EXPECT_EQ(events(), (V{"r.Awake"}));
    events().clear();
    r->SetEnabled(true);
    EXPECT_EQ(events(), (V{"r.OnEnable"}));
    events().clear();
    // Start was held back while the behaviour was disabled; it runs in the first tick after
    // enabling, ahead of Update.
    Engine::Tick(1.0 / 60.0);
    EXPECT_EQ(events(), (V{"r.Start", "r.Update", "r.LateUpdate"}));
}

TEST_F(EngineTest, DisableAndDeactivateCallOnDisableOnceAndStopUpdates) {
    NoFixedSteps();
    GameObject* go = GameObject::Create("a");
    auto* r = go->AddComponent<Recorder>();
    Frames(1);
    events().clear();
    r->SetEnabled(false);
    go->SetActive(false);  // already disabled: no second OnDisable
    r->SetEnabled(true);   // object inactive: no OnEnable
    EXPECT_EQ(events(), (V{"r.OnDisable"}));
    Frames(2);
    EXPECT_EQ(events(), (V{"r.OnDisable"}));
    events().clear();
    // The component's flag was set back to true while the object was inactive, so the activation
    // is what brings OnEnable.
    go->SetActive(true);
    Engine::Tick(1.0 / 60.0);
    // Start ran once already: not again.
    EXPECT_EQ(events(), (V{"r.OnEnable", "r.Update", "r.LateUpdate"}));
}

TEST_F(EngineTest, DestroyRunsOnDisableAndOnDestroyAtFrameEnd) {
    GameObject* go = GameObject::Create("a");
    go->AddComponent<Recorder>();
    Frames(1);
    events().clear();
    Object::Destroy(go);
    EXPECT_TRUE(events().empty());  // deferred
    Engine::Tick(1.0 / 60.0);
    // Queued objects stop ticking at once and are freed at the end of the frame.
    EXPECT_EQ(events(), (V{"r.OnDisable", "r.OnDestroy"}));
}

TEST_F(EngineTest, NeverAwokenBehaviourGetsNoOnDestroy) {
    GameObject* go = GameObject::Create("a");
    go->SetActive(false);
    go->AddComponent<Recorder>();
    Object::Destroy(go);
    Frames(1);
    // OnDestroy pairs with Awake: the component never woke, so neither OnDisable nor OnDestroy is
    // due.
    EXPECT_TRUE(events().empty());
}

TEST_F(EngineTest, ParentDeactivationReachesChildrenAndActiveInHierarchy) {
    GameObject* parent = GameObject::Create("p");
    GameObject* child = GameObject::Create("c", parent);
    child->AddComponent<Recorder>("c");
    events().clear();
    parent->SetActive(false);
    // The parent's change leaves the child's own flag alone; only the combined state turns false,
    // and OnDisable follows that.
    EXPECT_TRUE(child->activeSelf());
    EXPECT_FALSE(child->activeInHierarchy());
    EXPECT_EQ(events(), (V{"c.OnDisable"}));
    events().clear();
    parent->SetActive(true);
    EXPECT_TRUE(child->activeInHierarchy());
    // Coming back brings OnEnable alone, since Awake ran when the component was added.
    EXPECT_EQ(events(), (V{"c.OnEnable"}));
}

TEST_F(EngineTest, BehaviourAddedDuringUpdateStartsUpdatingNextFrame) {
    NoFixedSteps();
    struct Spawner : Behaviour {
        bool done = false;
        void Update() override {
            EngineTest::Record("spawner.Update");
            // Spawns once only; a second spawn would add its own Awake and OnEnable to the next
            // frame's log.
            if (!done) {
                done = true;
                GameObject::Create("spawned")->AddComponent<Recorder>("s");
            }
        }
    };
    GameObject::Create("a")->AddComponent<Spawner>();
    Engine::Tick(1.0 / 60.0);
    // The new behaviour wakes inside the spawner's Update but takes no part in that frame's Update
    // or LateUpdate.
    EXPECT_EQ(events(), (V{"spawner.Update", "s.Awake", "s.OnEnable"}));
    events().clear();
    Engine::Tick(1.0 / 60.0);
    // Pending Starts run before the Update phase, so "s.Start" comes ahead of the older spawner's
    // Update.
    EXPECT_EQ(events(), (V{"s.Start", "spawner.Update", "s.Update", "s.LateUpdate"}));
}

TEST_F(EngineTest, InstantiateHoldsAwakeUntilTheBuilderReturns) {
    struct Configured : Behaviour {
        int value = 0;
        void Awake() override { EngineTest::Record("Awake value=" + std::to_string(value)); }
    };
    GameObject* root = GameObject::Instantiate([] {
        GameObject* go = GameObject::Create("prefab");
        GameObject* child = GameObject::Create("child", go);
        // With Create alone, Awake would run inside AddComponent and log value=0; held back by
        // Instantiate, it sees the 7 assigned afterwards.
        child->AddComponent<Configured>()->value = 7;
        EXPECT_FALSE(child->activeInHierarchy());
        return go;
    });
    EXPECT_TRUE(root->activeInHierarchy());
    EXPECT_EQ(events(), (V{"Awake value=7"}));
}

TEST_F(EngineTest, ComponentConstructorSeesItsGameObject) {
    struct Reads : Behaviour {
        // The owner has to be known before the constructor body runs; setting it after
        // construction would log "null".
        Reads() { EngineTest::Record(gameObject() ? gameObject()->name() : "null"); }
    };
    GameObject::Create("owner")->AddComponent<Reads>();
    EXPECT_EQ(events(), (V{"owner"}));
}

TEST_F(EngineTest, ApplicationPauseAndQuitReachActiveObjectsOnly) {
    GameObject::Create("a")->AddComponent<Recorder>("a");
    GameObject* b = GameObject::Create("b");
    b->AddComponent<Recorder>("b");
    b->SetActive(false);
    events().clear();
    Engine::SetApplicationPaused(true);
    Engine::SetApplicationPaused(true);  // no change, no message
    Engine::SetApplicationPaused(false);
    EXPECT_EQ(events(), (V{"a.OnApplicationPause(1)", "a.OnApplicationPause(0)"}));
    events().clear();
    // Deactivating b already sent its OnDisable, which the clears removed from the log, so
    // shutdown does not send it again.
    Engine::Shutdown();
    // b was awoken before it was deactivated: it hears OnDestroy, not OnApplicationQuit.
    EXPECT_EQ(events(), (V{"a.OnApplicationQuit", "a.OnDisable", "a.OnDestroy", "b.OnDestroy"}));
}

TEST_F(EngineTest, ExceptionInAHookIsLoggedAndTheFrameGoesOn) {
    NoFixedSteps();
    struct Throws : Behaviour {
        void Update() override { throw std::runtime_error("boom"); }
    };
    GameObject::Create("a")->AddComponent<Throws>();
    // Created after the throwing object, so its recorded Update shows that one failing hook does
    // not end the phase.
    GameObject::Create("b")->AddComponent<Recorder>("b");
    ExpectErrorLog expected("boom");
    Debug::Capture capture;
    Frames(1);
    EXPECT_TRUE(capture.Contains(Debug::Level::Exception, "boom"));
    EXPECT_EQ(Only(events(), ".Update"), (V{"b.Update"}));
}

TEST_F(EngineTest, HookDetectionKeepsNonOverridersOutOfTheFrameLists) {
    struct OnlyUpdate : Behaviour {
        void Update() override {}
    };
    struct PrivateLate : Behaviour {
    private:
        void LateUpdate() override {}
    };
    // These checks run at compile time, so a wrong mask stops the build.
    static_assert(Behaviour::DetectHooks<OnlyUpdate>() == Behaviour::HookUpdate);
    // Recorder overrides Awake, Start and others too, yet the mask holds only the three update
    // hooks.
    static_assert(Behaviour::DetectHooks<Recorder>() ==
                  (Behaviour::HookUpdate | Behaviour::HookLateUpdate | Behaviour::HookFixedUpdate));
    // A hook that cannot be inspected counts as overridden.
    static_assert(Behaviour::DetectHooks<PrivateLate>() == Behaviour::HookLateUpdate);
    static_assert(Behaviour::DetectHooks<Behaviour>() == 0);
}
