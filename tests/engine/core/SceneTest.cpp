/*
 * Loads scenes through registered builder functions and checks the order of building, activation
 * and teardown. A load is only requested by the call and carried out at the end of a frame: the
 * builder fills the new scene with inactive objects, the old scene is destroyed, and then the new
 * objects wake. An async load can be held between building and activation, and objects marked
 * DontDestroyOnLoad stay outside this exchange.
 */
#include "tests/engine/core/EngineFixture.h"

#include "engine/core/SceneManager.h"
#include "tests/support/ErrorLogWatch.h"

using V = std::vector<std::string>;

namespace {
// Only registers the builders; they run when a load is processed. The checks inside the second one
// therefore execute during Frames and not here.
void RegisterTwoScenes() {
    SceneManager::RegisterScene(0, "Start",
                                [](Scene&) { GameObject::Create("startObject")->AddComponent<Recorder>("start"); });
    SceneManager::RegisterScene(1, "Game", [](Scene& scene) {
        EngineTest::Record("build " + scene.name());
        GameObject* go = GameObject::Create("gameObject");
        EXPECT_FALSE(go->activeInHierarchy()) << "not active before activation";
        EXPECT_EQ(go->scene(), &scene);
        go->AddComponent<Recorder>("game");
    });
}
}  // namespace

TEST_F(EngineTest, LoadSceneReplacesTheActiveSceneAtTheEndOfTheFrame) {
    NoFixedSteps();
    RegisterTwoScenes();
    SceneManager::LoadScene(0);
    // The fixture's initial scene is still active and has no build index, which reads as -1.
    EXPECT_EQ(SceneManager::GetActiveScene().buildIndex(), -1);
    Frames(1);
    EXPECT_EQ(SceneManager::GetActiveScene().name(), "Start");
    // Awake and OnEnable come with the activation at the end of the frame; Start, Update and
    // LateUpdate wait for the next one.
    EXPECT_EQ(events(), (V{"start.Awake", "start.OnEnable"}));
    events().clear();
    SceneManager::LoadScene("Game");
    Frames(1);
    // The old scene finishes its frame, and the new one is built before the old objects are torn
    // down. Its Awake comes only after their OnDestroy.
    EXPECT_EQ(events(), (V{"start.Start", "start.Update", "start.LateUpdate", "build Game", "start.OnDisable",
                           "start.OnDestroy", "game.Awake", "game.OnEnable"}));
    EXPECT_EQ(SceneManager::GetActiveScene().buildIndex(), 1);
    EXPECT_EQ(GameObject::Find("startObject"), nullptr);
}

TEST_F(EngineTest, AsyncLoadWithHeldActivationAndDontDestroyOnLoad) {
    NoFixedSteps();
    RegisterTwoScenes();
    SceneManager::LoadScene(0);
    Frames(1);
    GameObject* keeper = GameObject::Create("keeper");
    keeper->AddComponent<Recorder>("keeper");
    Object::DontDestroyOnLoad(keeper);
    Ref<GameObject> keeperRef = keeper;
    // Lets the keeper get its first frame, so the events cleared next include its start-up calls.
    Frames(1);
    events().clear();

    auto op = SceneManager::LoadSceneAsync(1);
    ASSERT_TRUE(op);
    // Set before the first frame runs; otherwise the load would go on to activate the scene
    // without stopping.
    op->SetAllowSceneActivation(false);
    bool completed = false;
    op->OnCompleted([&](AsyncOperation& o) {
        completed = true;
        EXPECT_TRUE(o.isDone());
    });
    EXPECT_FLOAT_EQ(op->progress(), 0.0f);
    EXPECT_TRUE(Only(events(), "build").empty()) << "nothing happens inside the call";
    Frames(1);  // builder runs at the end of the next frame
    EXPECT_FLOAT_EQ(op->progress(), 0.9f);
    EXPECT_EQ(Only(events(), "build"), (V{"build Game"}));
    Frames(5);
    EXPECT_FLOAT_EQ(op->progress(), 0.9f) << "held at 0.9";
    EXPECT_FALSE(op->isDone());
    EXPECT_EQ(SceneManager::GetActiveScene().name(), "Start");
    // The built object exists but is inactive, so Find cannot see it until activation.
    EXPECT_EQ(GameObject::Find("gameObject"), nullptr);
    EXPECT_TRUE(Only(events(), "game.").empty());

    op->SetAllowSceneActivation(true);
    // Releasing the hold takes effect in the next frame, not inside SetAllowSceneActivation.
    Frames(1);
    EXPECT_TRUE(op->isDone());
    EXPECT_FLOAT_EQ(op->progress(), 1.0f);
    EXPECT_TRUE(completed);
    EXPECT_EQ(SceneManager::GetActiveScene().name(), "Game");
    EXPECT_NE(GameObject::Find("gameObject"), nullptr);
    EXPECT_EQ(Only(events(), "start.OnDestroy"), (V{"start.OnDestroy"}));
    EXPECT_EQ(Only(events(), "game.Awake"), (V{"game.Awake"}));
    ASSERT_TRUE(keeperRef) << "DontDestroyOnLoad survives";
    EXPECT_TRUE(keeper->activeInHierarchy());
    // The keeper is never switched off on the way, so its components see no sign of the scene
    // change.
    EXPECT_TRUE(Only(events(), "keeper.OnDisable").empty());
    EXPECT_EQ(keeper->scene(), &SceneManager::DontDestroyOnLoadScene());
}

TEST_F(EngineTest, RoutineAwaitsAnAsyncLoad) {
    RegisterTwoScenes();
    struct Loader : Behaviour {
        Routine Load() {
            auto op = SceneManager::LoadSceneAsync(1);
            co_await op;
            EngineTest::Record("loaded " + SceneManager::GetActiveScene().name());
        }
    };
    GameObject* go = GameObject::Create("loader");
    // Without this the loader would be destroyed with the old scene, and its routine would be
    // dropped before it could resume.
    Object::DontDestroyOnLoad(go);
    auto* loader = go->AddComponent<Loader>();
    loader->StartCoroutine(loader->Load());
    Frames(5);
    EXPECT_EQ(Only(events(), "loaded"), (V{"loaded Game"}));
}

TEST_F(EngineTest, UnknownSceneAndFailingBuilderKeepTheOldScene) {
    ExpectErrorLog expected("RegisterScene");
    ExpectErrorLog expected1("bad level data");
    Debug::Capture capture;
    SceneManager::LoadScene(42);
    // An unknown index gives no operation at all, so callers have to test the result before using
    // it.
    EXPECT_EQ(SceneManager::LoadSceneAsync(43), nullptr);
    EXPECT_TRUE(capture.Contains(Debug::Level::Error, "RegisterScene"));
    SceneManager::RegisterScene(5, "Broken", [](Scene&) {
        // Created before the throw, to show that a partly built scene is discarded with what it
        // already holds.
        GameObject::Create("half");
        throw std::runtime_error("bad level data");
    });
    GameObject::Create("old");
    auto op = SceneManager::LoadSceneAsync(5);
    Frames(3);
    // A failed load still finishes, so a routine waiting for the operation is not stuck.
    EXPECT_TRUE(op->isDone());
    EXPECT_TRUE(capture.Contains(Debug::Level::Error, "bad level data"));
    EXPECT_NE(GameObject::Find("old"), nullptr);
    EXPECT_EQ(GameObject::Find("half"), nullptr);
}

TEST_F(EngineTest, DontDestroyOnLoadFromASceneBuilderActivatesTheObject) {
    SceneManager::RegisterScene(0, "Start", [](Scene&) {
        GameObject* g = GameObject::Create("service");
        g->AddComponent<Recorder>("service");
        Object::DontDestroyOnLoad(g);
        // Leaving the scene under construction activates the object at once, while the builder is
        // still running.
        EXPECT_TRUE(g->activeInHierarchy());
    });
    SceneManager::LoadScene(0);
    Frames(1);
    // Exactly one Awake: the activation of the scene afterwards must not wake the object again.
    EXPECT_EQ(Only(events(), "service.Awake"), (V{"service.Awake"}));
}
