/*
 * Checks the transform hierarchy with small cases whose results can be worked out by hand. Local
 * position, rotation and scale combine with those of the parents into world values, and setting a
 * world value converts it back into the parent's space. Reparenting goes through the same
 * conversion and also changes active state and sibling order. Moving a parent must reach values
 * its children have already computed, so some tests read, move the parent and read again.
 */
#include "tests/engine/core/EngineFixture.h"
#include "tests/support/ErrorLogWatch.h"

namespace {
void ExpectNear(Vector3 a, Vector3 b, float eps = 1e-4f) {
    EXPECT_NEAR(a.x, b.x, eps);
    EXPECT_NEAR(a.y, b.y, eps);
    EXPECT_NEAR(a.z, b.z, eps);
}
// A quaternion and its negative describe the same rotation, so the absolute dot product is
// compared with 1 and not the components with each other.
void ExpectSameRotation(Quaternion a, Quaternion b, float eps = 1e-4f) {
    EXPECT_NEAR(std::fabs(Quaternion::Dot(a, b)), 1.0f, eps);
}
}  // namespace

TEST_F(EngineTest, WorldFromLocalWithRotationAndScale) {
    GameObject* parent = GameObject::Create("p");
    parent->transform()->SetLocalPosition({1, 2, 3});
    parent->transform()->SetLocalRotation(Quaternion::Euler(0, 90, 0));  // +z turns to +x
    parent->transform()->SetLocalScale({2, 2, 2});
    GameObject* child = GameObject::Create("c", parent);
    child->transform()->SetLocalPosition({0, 0, 1});
    child->transform()->SetLocalScale({1, 3, 1});

    // The local point (0, 0, 1) is scaled to (0, 0, 2), turned to (2, 0, 0) and moved by (1, 2,
    // 3), giving (3, 2, 3).
    ExpectNear(child->transform()->position(), {3, 2, 3});
    ExpectNear(child->transform()->forward(), {1, 0, 0});
    // Scales multiply along the chain: 2 times (1, 3, 1).
    ExpectNear(child->transform()->lossyScale(), {2, 6, 2});
    ExpectNear(parent->transform()->TransformPoint({0, 1, 0}), {1, 4, 3});
    // Undoes the parent's move, turn and scale, so the child's world position comes back as its
    // local one.
    ExpectNear(parent->transform()->InverseTransformPoint({3, 2, 3}), {0, 0, 1});
    // A direction is only rotated and keeps its length, while TransformVector below also applies
    // the scale of 2; neither adds the position.
    ExpectNear(parent->transform()->TransformDirection({0, 0, 1}), {1, 0, 0});
    ExpectNear(parent->transform()->TransformVector({0, 0, 1}), {2, 0, 0});
    ExpectNear(child->transform()->eulerAngles(), {0, 90, 0});

    // Moving the parent moves the cached child.
    parent->transform()->SetPosition({0, 0, 0});
    // The parent now sits at the origin, leaving only the scaled and turned offset of (2, 0, 0).
    // The position was read before the move, so a stale cached value would show here.
    ExpectNear(child->transform()->position(), {2, 0, 0});
    Matrix4x4 m = child->transform()->localToWorldMatrix();
    ExpectNear(m.MultiplyPoint3x4({0, 0, 0}), {2, 0, 0});
}

TEST_F(EngineTest, SetWorldValuesUnderARotatedParent) {
    GameObject* parent = GameObject::Create("p");
    parent->transform()->SetPosition({5, 0, 0});
    parent->transform()->SetRotation(Quaternion::Euler(0, 0, 90));
    GameObject* child = GameObject::Create("c", parent);
    child->transform()->SetPosition({5, 1, 0});
    // The child lies one unit along world +y from the parent. The parent's turn of 90 degrees
    // about z maps its local +x onto that axis, hence (1, 0, 0).
    ExpectNear(child->transform()->localPosition(), {1, 0, 0});
    Quaternion target = Quaternion::Euler(30, 40, 50);
    child->transform()->SetRotation(target);
    ExpectSameRotation(child->transform()->rotation(), target);
    child->transform()->SetEulerAngles({10, 20, 30});
    // The angles go through quaternions and the parent's rotation and back, which costs precision,
    // so the tolerance is wider.
    ExpectNear(child->transform()->eulerAngles(), {10, 20, 30}, 1e-2f);
}

TEST_F(EngineTest, SetParentKeepsWorldPoseOrLocalValues) {
    GameObject* parent = GameObject::Create("p");
    parent->transform()->SetPosition({10, 0, 0});
    parent->transform()->SetRotation(Quaternion::Euler(0, 90, 0));
    parent->transform()->SetLocalScale({2, 2, 2});

    GameObject* a = GameObject::Create("a");
    a->transform()->SetPosition({1, 2, 3});
    a->transform()->SetRotation(Quaternion::Euler(0, 45, 0));
    // With true the world pose is kept and the local values are recomputed: under a parent of
    // scale 2, a world scale of 1 needs a local 0.5.
    a->transform()->SetParent(parent->transform(), true);
    ExpectNear(a->transform()->position(), {1, 2, 3});
    ExpectSameRotation(a->transform()->rotation(), Quaternion::Euler(0, 45, 0));
    ExpectNear(a->transform()->lossyScale(), {1, 1, 1});
    ExpectNear(a->transform()->localScale(), {0.5f, 0.5f, 0.5f});

    GameObject* b = GameObject::Create("b");
    b->transform()->SetPosition({0, 0, 1});
    // With false the local values stay and the world pose changes: (0, 0, 1) is doubled, turned to
    // (2, 0, 0) and moved by 10 along x.
    b->transform()->SetParent(parent->transform(), false);
    ExpectNear(b->transform()->localPosition(), {0, 0, 1});
    ExpectNear(b->transform()->position(), {12, 0, 0});

    // Back to the root, keeping the world pose.
    b->transform()->SetParent(nullptr);
    ExpectNear(b->transform()->position(), {12, 0, 0});
    // Only a remains, so leaving for the root also removed b from the parent's child list.
    EXPECT_EQ(parent->transform()->childCount(), 1);
    EXPECT_EQ(parent->transform()->GetChild(0), a->transform());
}

TEST_F(EngineTest, SetParentRefusesCycles) {
    GameObject* a = GameObject::Create("a");
    GameObject* b = GameObject::Create("b", a);
    ExpectErrorLog expected("descendant");
    Debug::Capture capture;
    // Here b is already a child of a, so accepting the call would close a loop with no root; it is
    // logged and the old parent stays.
    a->transform()->SetParent(b->transform());
    EXPECT_EQ(a->transform()->parent(), nullptr);
    EXPECT_TRUE(capture.Contains(Debug::Level::Error, "descendant"));
}

TEST_F(EngineTest, SetParentUnderInactiveParentDisablesAndSiblingOrderFollowsCalls) {
    GameObject* off = GameObject::Create("off");
    off->SetActive(false);
    GameObject* c = GameObject::Create("c");
    c->AddComponent<Recorder>("c");
    events().clear();
    c->transform()->SetParent(off->transform());
    EXPECT_FALSE(c->activeInHierarchy());
    // Moving under an inactive parent counts as being switched off: one OnDisable and no
    // OnDestroy.
    EXPECT_EQ(events(), (std::vector<std::string>{"c.OnDisable"}));

    GameObject* d = GameObject::Create("d", off);
    GameObject* e = GameObject::Create("e", off);
    // The children were c, d, e in the order they were attached. Moving e to the front gives e, c,
    // d, which puts d at index 2.
    e->transform()->SetAsFirstSibling();
    EXPECT_EQ(off->transform()->GetChild(0), e->transform());
    EXPECT_EQ(d->transform()->GetSiblingIndex(), 2);
}

TEST_F(EngineTest, TranslateRotateAndLookAt) {
    Transform* t = GameObject::Create("t")->transform();
    t->SetRotation(Quaternion::Euler(0, 90, 0));
    t->Translate({0, 0, 1});  // local forward is world +x
    ExpectNear(t->position(), {1, 0, 0});
    // Space::World ignores the object's rotation, so the same vector now moves it along world z.
    t->Translate({0, 0, 1}, Space::World);
    ExpectNear(t->position(), {1, 0, 1});
    // Turns by -90 degrees on top of the existing 90, which brings forward back to +z.
    t->Rotate({0, -90, 0});
    ExpectNear(t->forward(), {0, 0, 1});
    t->Rotate(Vector3::up(), 90, Space::World);
    ExpectNear(t->forward(), {1, 0, 0});
    // Seen from (1, 0, 1), the target (1, 0, 5) lies straight along +z.
    t->LookAt({1, 0, 5});
    ExpectNear(t->forward(), {0, 0, 1});
    // The offset from the pivot, (1, 0, 0), turns half way round to (-1, 0, 0), and the object's
    // own facing turns with it.
    t->RotateAround({0, 0, 1}, Vector3::up(), 180);
    ExpectNear(t->position(), {-1, 0, 1});
    ExpectNear(t->forward(), {0, 0, -1});
}

TEST_F(EngineTest, VersionChangesWhenAnAncestorMoves) {
    GameObject* p = GameObject::Create("p");
    GameObject* c = GameObject::Create("c", p);
    unsigned v = c->transform()->version();
    // Reading the version does not change it, so a caller can store it and compare later to learn
    // whether the world pose may have moved.
    EXPECT_EQ(c->transform()->version(), v);
    // Only the parent is touched; the child's version must change too, because its world pose
    // depends on the parent.
    p->transform()->SetLocalPosition({1, 0, 0});
    EXPECT_NE(c->transform()->version(), v);
}
