/*
 * Exercises the lifetime and lookup of objects and components through the engine fixture, which
 * runs frames and collects the events that Recorder components write. Destruction is queued by
 * Object::Destroy and carried out at the end of a frame, so the tests check references both before
 * and after Frames. The lookup tests build small hierarchies and show how inactive objects,
 * disabled components and derived types affect the result.
 */
#include "tests/engine/core/EngineFixture.h"

#include "engine/core/SceneManager.h"
#include "tests/support/ErrorLogWatch.h"

using V = std::vector<std::string>;

TEST_F(EngineTest, RefReadsNullOnceTheObjectIsDestroyed) {
    GameObject* go = GameObject::Create("a");
    auto* r = go->AddComponent<Recorder>();
    Ref<GameObject> goRef = go;
    Ref<Recorder> rRef = r;
    // A reference to the base type follows the same object, so it has to go null together with the
    // derived one.
    Ref<Behaviour> baseRef = rRef;
    Ref<Recorder> empty;
    EXPECT_TRUE(goRef);
    EXPECT_EQ(rRef.get(), r);
    EXPECT_TRUE(empty == nullptr);
    Object::Destroy(go);
    EXPECT_TRUE(goRef) << "still there until the end of the frame";
    Frames(1);
    EXPECT_FALSE(goRef);
    EXPECT_TRUE(rRef == nullptr);
    EXPECT_EQ(baseRef.get(), nullptr);
    // Casting a reference whose object is gone gives null as well, so callers can cast first and
    // test afterwards.
    EXPECT_EQ(RefCast<Recorder>(baseRef).get(), nullptr);
}

TEST_F(EngineTest, DestroyOfAComponentKeepsTheObject) {
    GameObject* go = GameObject::Create("a");
    auto* r = go->AddComponent<Recorder>();
    Ref<Recorder> ref = r;
    Object::Destroy(r);
    Frames(1);
    EXPECT_FALSE(ref);
    EXPECT_EQ(go->GetComponent<Recorder>(), nullptr);
    // Only the component goes; the object and its transform stay usable.
    EXPECT_NE(go->transform(), nullptr);
}

TEST_F(EngineTest, TransformCannotBeDestroyedAlone) {
    GameObject* go = GameObject::Create("a");
    ExpectErrorLog expected("destroy its GameObject instead");
    Debug::Capture capture;
    Object::Destroy(go->transform());
    Frames(1);
    EXPECT_TRUE(capture.Contains(Debug::Level::Error, "destroy its GameObject instead"));
    EXPECT_NE(go->transform(), nullptr);
}

// Destroying others (and oneself) from Update: nobody is freed mid-traversal, the destroyed
// ones stop ticking at once, and everything queued is gone at the end of the frame.
TEST_F(EngineTest, DestroyDuringTraversalIsDeferredAndSafe) {
    NoFixedSteps();
    // Destroys its victims and then its own object from inside Update, while the engine is still
    // walking the components it would have to free.
    struct Killer : Behaviour {
        std::vector<GameObject*> victims;
        void Update() override {
            EngineTest::Record("killer.Update");
            for (GameObject* v : victims) Object::Destroy(v);
            Object::Destroy(gameObject());
        }
    };
    // Created before the victims, so its Update comes first and they are already marked as
    // destroyed when their turn would come.
    auto* killer = GameObject::Create("k")->AddComponent<Killer>();
    std::vector<Ref<GameObject>> refs;
    for (int i = 0; i < 3; ++i) {
        GameObject* v = GameObject::Create("v" + std::to_string(i));
        v->AddComponent<Recorder>("v" + std::to_string(i));
        killer->victims.push_back(v);
        refs.emplace_back(v);
    }
    Ref<Killer> killerRef = killer;
    events().clear();
    Frames(1);  // Start; Update destroys
    // No v0 to v2 entry appears: a destroyed object gets no Update even in the frame that
    // destroyed it, though its OnDestroy still runs.
    EXPECT_EQ(Only(events(), ".Update"), (V{"killer.Update"}));
    EXPECT_EQ(Only(events(), "OnDestroy"), (V{"v0.OnDestroy", "v1.OnDestroy", "v2.OnDestroy"}));
    for (auto& r : refs) EXPECT_FALSE(r);
    EXPECT_FALSE(killerRef);
    EXPECT_EQ(SceneManager::GetActiveScene().rootCount(), 0);
    Frames(2);  // nothing dangling in the lists
}

TEST_F(EngineTest, DestroyWithDelayUsesGameTime) {
    NoFixedSteps();
    Ref<GameObject> ref = GameObject::Create("a");
    Object::Destroy(ref.get(), 0.1f);
    Frames(5);  // 0.083 s
    EXPECT_TRUE(ref);
    // Seven frames make about 0.117 s, past the delay of 0.1 s.
    Frames(2);
    EXPECT_FALSE(ref);
}

TEST_F(EngineTest, FindLooksAtActiveObjectsByNameAndPath) {
    GameObject* canvas = GameObject::Create("Canvas");
    GameObject* panel = GameObject::Create("Panel", canvas);
    GameObject* button = GameObject::Create("Button", panel);
    GameObject* hidden = GameObject::Create("Hidden");
    hidden->SetActive(false);
    EXPECT_EQ(GameObject::Find("Panel"), panel);
    EXPECT_EQ(GameObject::Find("Canvas/Panel/Button"), button);
    // A leading slash ties the path to the root objects, and Panel has a parent, so nothing
    // matches.
    EXPECT_EQ(GameObject::Find("/Panel"), nullptr);
    EXPECT_EQ(GameObject::Find("Hidden"), nullptr);
    EXPECT_EQ(canvas->transform()->Find("Panel/Button"), button->transform());
    // Button stays active itself but is no longer active in the hierarchy, which is what
    // GameObject::Find goes by.
    panel->SetActive(false);
    EXPECT_EQ(GameObject::Find("Button"), nullptr);
    EXPECT_EQ(canvas->transform()->Find("Panel/Button"), button->transform()) << "Transform::Find sees inactive";
}

TEST_F(EngineTest, FindObjectOfTypeSeesActiveObjectsEnabledOrNot) {
    struct Marker : Behaviour {};
    GameObject* off = GameObject::Create("off");
    off->AddComponent<Marker>();
    off->SetActive(false);
    EXPECT_EQ(FindObjectOfType<Marker>(), nullptr);
    GameObject* on = GameObject::Create("on");
    auto* m = on->AddComponent<Marker>();
    // Disabling the component does not hide it from the search; only an inactive object does, as
    // with off above.
    m->SetEnabled(false);
    EXPECT_EQ(FindObjectOfType<Marker>(), m);
    GameObject* kept = GameObject::Create("kept");
    auto* m2 = kept->AddComponent<Marker>();
    Object::DontDestroyOnLoad(kept);
    // The search also covers objects moved out of the active scene by DontDestroyOnLoad.
    EXPECT_EQ(FindObjectsOfType<Marker>(), (std::vector<Marker*>{m, m2}));
}

TEST_F(EngineTest, GetComponentFamily) {
    struct A : Behaviour {};
    struct B : A {};
    GameObject* root = GameObject::Create("root");
    GameObject* child = GameObject::Create("child", root);
    GameObject* grandchild = GameObject::Create("gc", child);
    auto* a = root->AddComponent<A>();
    auto* b = grandchild->AddComponent<B>();
    EXPECT_EQ(root->GetComponent<A>(), a);
    EXPECT_EQ(root->GetComponent<B>(), nullptr);
    EXPECT_EQ(root->GetComponent<Transform>(), root->transform());
    // Child has no A of its own; the search goes down to the grandchild and accepts B because it
    // derives from A.
    EXPECT_EQ(child->GetComponentInChildren<A>(), b);
    EXPECT_EQ(root->GetComponentsInChildren<A>(), (std::vector<A*>{a, b}));
    // The search upwards starts at the component's own object, so b finds itself before a.
    EXPECT_EQ(b->GetComponentInParent<A>(), b);
    EXPECT_EQ(child->GetComponentInParent<A>(), a);
    child->SetActive(false);
    // With child inactive, the whole branch below it is skipped unless the call asks for inactive
    // objects with true.
    EXPECT_EQ(root->GetComponentsInChildren<A>(), (std::vector<A*>{a}));
    EXPECT_EQ(root->GetComponentsInChildren<A>(true), (std::vector<A*>{a, b}));
}

TEST_F(EngineTest, InstanceIdsAreUniqueAndComponentNameIsTheObjectName) {
    GameObject* a = GameObject::Create("a");
    GameObject* b = GameObject::Create("b");
    EXPECT_NE(a->GetInstanceID(), b->GetInstanceID());
    auto* r = a->AddComponent<Recorder>();
    EXPECT_EQ(r->name(), "a");
    // A component has no name of its own: setting it renames the object, and with it what the
    // other components report.
    r->SetName("renamed");
    EXPECT_EQ(a->name(), "renamed");
}
