/*
 * Exercises the ways to reach a single shared instance: two kinds that are components on game
 * objects, and two that are plain objects. The component tests compare what Get returns with what
 * a search of the scenes finds, and check the name and scene of the owning object. Destroying
 * takes effect only at the end of a frame, so a test that replaces an instance must tick the
 * engine before asking again.
 */
#include <string>

#include <gtest/gtest.h>

#include "adsdk/utils/ManualSingleton.h"
#include "adsdk/utils/Singleton.h"
#include "adsdk/utils/SingletonMono.h"
#include "adsdk/utils/SingletonMonoDontDestroy.h"
#include "adsdk/utils/SingletonName.h"
#include "engine/core/Debug.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneManager.h"

namespace VelomarkAds {

// Each class passes itself as the template argument and so has a base class of its own, separate
// from that of the other helpers.
class KeptHelper : public SingletonMonoDontDestroy<KeptHelper> {};
class SceneHelper : public SingletonMono<SceneHelper> {};
class PlainService : public Singleton<PlainService> {
public:
    int value = 0;
};
class LazyService : public ManualSingleton<LazyService> {
public:
    int value = 0;
};

namespace {

class SingletonTest : public ::testing::Test {
protected:
    // The engine is reset before each test as well as after it, since the object counts below
    // would include components left over from elsewhere.
    void SetUp() override {
        Engine::ResetForTests();
        Debug::SetConsoleEnabled(false);
    }
    void TearDown() override { Engine::ResetForTests(); }
};

TEST_F(SingletonTest, DontDestroyGetReturnsTheActiveComponentInTheScene) {
    GameObject* placed = GameObject::Create("Placed");
    KeptHelper* existing = placed->AddComponent<KeptHelper>();
    EXPECT_EQ(KeptHelper::Get(), existing);
    EXPECT_EQ(FindObjectsOfType<KeptHelper>().size(), 1u);
    // No object bears the class name, so Get took the placed component and built nothing.
    EXPECT_EQ(GameObject::Find("KeptHelper"), nullptr);
    EXPECT_EQ(placed->scene(), &SceneManager::GetActiveScene());  // found, so not marked
}

TEST_F(SingletonTest, DontDestroyGetCreatesOneObjectNamedAfterTheClass) {
    KeptHelper* created = KeptHelper::Get();
    ASSERT_NE(created, nullptr);
    EXPECT_EQ(created->gameObject()->name(), "KeptHelper");
    // A created instance moves to the scene that survives loads, while the placed one in the test
    // above stays in the active scene.
    EXPECT_EQ(created->gameObject()->scene(), &SceneManager::DontDestroyOnLoadScene());
    EXPECT_EQ(KeptHelper::Get(), created);
    EXPECT_EQ(FindObjectsOfType<KeptHelper>().size(), 1u);
}

TEST_F(SingletonTest, InactiveComponentIsNotFound) {
    GameObject* hidden = GameObject::Create("Hidden");
    KeptHelper* inactive = hidden->AddComponent<KeptHelper>();
    hidden->SetActive(false);
    KeptHelper* got = KeptHelper::Get();
    // The search passes over inactive objects, so Get builds a second component. Its object is
    // named after the class, not "Hidden".
    EXPECT_NE(got, inactive);
    EXPECT_EQ(got->gameObject()->name(), "KeptHelper");
}

TEST_F(SingletonTest, SingletonMonoIsReplacedAfterItsObjectIsDestroyed) {
    SceneHelper* first = SceneHelper::Get();
    EXPECT_EQ(first->gameObject()->name(), "SceneHelper");
    EXPECT_EQ(first->gameObject()->scene(), &SceneManager::GetActiveScene());  // not kept across loads
    Object::Destroy(first->gameObject());
    Engine::Tick(1.0 / 60.0);  // destruction happens at the end of the frame
    SceneHelper* second = SceneHelper::Get();
    ASSERT_NE(second, nullptr);
    // The count shows that the old component is gone. Comparing addresses would prove little, as a
    // new object may land where the freed one was.
    EXPECT_EQ(FindObjectsOfType<SceneHelper>().size(), 1u);
    EXPECT_EQ(SceneHelper::Get(), second);

    // Dispose also needs a finished frame: after the tick no helper is left, and the next Get has
    // to build one again.
    second->Dispose();
    Engine::Tick(1.0 / 60.0);
    EXPECT_TRUE(FindObjectsOfType<SceneHelper>().empty());
    EXPECT_NE(SceneHelper::Get(), nullptr);
}

TEST_F(SingletonTest, DestroyedDontDestroyInstanceReadsEmpty) {
    KeptHelper* first = KeptHelper::Get();
    Object::Destroy(first->gameObject());
    Engine::Tick(1.0 / 60.0);
    // If Get still held the destroyed component, it would hand back a dangling pointer here; the
    // count of one shows a live replacement.
    KeptHelper* second = KeptHelper::Get();
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(FindObjectsOfType<KeptHelper>().size(), 1u);
}

TEST(PlainSingletons, ReturnTheSameObjectEveryTime) {
    PlainService::Instance().value = 7;
    EXPECT_EQ(PlainService::Instance().value, 7);
    EXPECT_EQ(&PlainService::Instance(), &PlainService::Instance());
    LazyService* lazy = LazyService::Get();
    lazy->value = 3;
    EXPECT_EQ(LazyService::Get(), lazy);
    EXPECT_EQ(LazyService::Get()->value, 3);
}

TEST(SingletonNameTest, ShortClassNameDropsNamespaces) {
    EXPECT_EQ(ShortClassName<KeptHelper>(), "KeptHelper");
    EXPECT_EQ(ShortClassName(typeid(int)), "int");
}

}  // namespace
}  // namespace VelomarkAds
