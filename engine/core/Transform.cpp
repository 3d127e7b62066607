/*
 * Keeps position, rotation and scale relative to the parent as the source of truth and derives the
 * world values from them lazily. Local setters store and call MarkDirty, which flags the subtree;
 * world getters go through UpdateWorld, which recomputes what is stale. World setters convert into
 * the parent's space first and then use the local setters. SetParent edits the links on both sides
 * and, on request, re-derives the local values so that the object stays put in the world.
 */
#include "engine/core/Transform.h"

#include <algorithm>

#include "engine/core/Debug.h"
#include "engine/core/EngineInternal.h"

Transform::Transform() = default;
Transform::~Transform() = default;

// ---- hierarchy ----

Transform* Transform::GetChild(int index) const {
    if (index < 0 || index >= childCount()) {
        Debug::LogError("Transform::GetChild({}): index out of range (childCount is {})", index, childCount());
        return nullptr;
    }
    return children_[static_cast<std::size_t>(index)];
}

// Consumes one segment per pass, matching direct children only and taking the first of equal
// names. "a/b" looks for "a" here, then "b" under it; a trailing slash as in "a/" still yields
// "a". An empty path never leaves this transform and gives nullptr.
Transform* Transform::Find(std::string_view path) const {
    const Transform* t = this;
    while (!path.empty()) {
        std::size_t slash = path.find('/');
        std::string_view part = path.substr(0, slash);
        const Transform* next = nullptr;
        for (Transform* c : t->children_) {
            if (c->name() == part) {
                next = c;
                break;
            }
        }
        if (!next) return nullptr;
        t = next;
        if (slash == std::string_view::npos) break;
        path.remove_prefix(slash + 1);
    }
    return t == this ? nullptr : const_cast<Transform*>(t);
}

Transform* Transform::root() const {
    const Transform* t = this;
    while (t->parent_) t = t->parent_;
    return const_cast<Transform*>(t);
}

// Counts the transform itself as its own child, which SetParent relies on to reject
// self-parenting. A null ancestor gives false.
bool Transform::IsChildOf(const Transform* ancestor) const {
    for (const Transform* t = this; t; t = t->parent_) {
        if (t == ancestor) return true;
    }
    return false;
}

int Transform::GetSiblingIndex() const {
    if (!parent_) {
        int i = 0;
        // A root's index is the number of parentless objects ahead of it in the scene's list.
        for (const auto& go : gameObject()->scene()->objects()) {
            if (go.get() == gameObject()) return i;
            if (!go->transform()->parent()) ++i;
        }
        return 0;
    }
    auto& sib = parent_->children_;
    return static_cast<int>(std::find(sib.begin(), sib.end(), this) - sib.begin());
}

void Transform::SetSiblingIndex(int index) {
    if (!parent_) return;  // roots keep creation order
    auto& sib = parent_->children_;
    sib.erase(std::find(sib.begin(), sib.end(), this));
    // Clamped after the erase, so the size counts only the other siblings: moving A in A, B, C to
    // index 5 clamps to 2 and gives B, C, A.
    index = std::clamp(index, 0, static_cast<int>(sib.size()));
    sib.insert(sib.begin() + index, this);
}

void Transform::SetAsLastSibling() {
    if (parent_) SetSiblingIndex(static_cast<int>(parent_->children_.size()));
}

void Transform::SetParent(Transform* parent, bool worldPositionStays) {
    if (parent == parent_) return;
    // A cycle would make the parent walks in root() and IsChildOf() and the recursion in
    // UpdateWorld() endless.
    if (parent && parent->IsChildOf(this)) {
        Debug::LogError("Transform::SetParent: '{}' cannot become a child of itself or of its own descendant '{}'",
                        name(), parent->name());
        return;
    }
    if (parent && parent->gameObject()->IsDestroyPending() && !gameObject()->IsDestroyPending()) {
        Debug::LogWarning("Transform::SetParent: '{}' is being parented under '{}', which is being destroyed", name(),
                          parent->name());
    }
    // The world values must be read before parent_ changes, because UpdateWorld derives them
    // through the current parent.
    Vector3 worldPos{}, worldScale{};
    Quaternion worldRot{};
    if (worldPositionStays) {
        worldPos = position();
        worldRot = rotation();
        worldScale = lossyScale();
    }
    if (parent_) {
        auto& sib = parent_->children_;
        sib.erase(std::find(sib.begin(), sib.end(), this));
    }
    parent_ = parent;
    if (parent_) {
        parent_->children_.push_back(this);
        // Runs only when there is a new parent; an object detached to the root stays in the scene
        // it is in.
        if (parent_->gameObject()->scene() != gameObject()->scene()) {
            EngineAccess::MoveSubtreeToScene(gameObject(), parent_->gameObject()->scene());
        }
    }
    // Needed even when the local values are kept, since the same local values mean a different
    // world pose under the new parent.
    MarkDirty();
    if (worldPositionStays) {
        if (parent_) {
            localPosition_ = parent_->InverseTransformPoint(worldPos);
            localRotation_ = (parent_->rotation().inverse() * worldRot).normalized();
            Vector3 ps = parent_->lossyScale();
            // World scale 6 under a parent scale of 2 becomes local 3. An axis where the parent's
            // scale is 0 has no solution, so the world value is stored as it is instead of an
            // infinity.
            auto div = [](float a, float b) { return b != 0.0f ? a / b : a; };
            localScale_ = {div(worldScale.x, ps.x), div(worldScale.y, ps.y), div(worldScale.z, ps.z)};
        } else {
            localPosition_ = worldPos;
            localRotation_ = worldRot;
            localScale_ = worldScale;
        }
        MarkDirty();
    }
    // Comes last, when links, scene and local values are all final.
    EngineAccess::Propagate(gameObject());
}

// ---- cached world values ----

void Transform::MarkDirty() {
    if (dirty_) return;  // invariant: a dirty transform has only dirty descendants
    dirty_ = true;
    for (Transform* c : children_) c->MarkDirty();
}

// Cleans the ancestors before itself, which upholds the invariant MarkDirty depends on: a clean
// child under a dirty parent would be skipped by its early return and keep stale values.
void Transform::UpdateWorld() const {
    if (!dirty_) return;
    Matrix4x4 local = Matrix4x4::TRS(localPosition_, localRotation_, localScale_);
    if (parent_) {
        parent_->UpdateWorld();
        world_ = parent_->world_ * local;
        worldRotation_ = (parent_->worldRotation_ * localRotation_).normalized();
        // A per-axis product that ignores rotation: parent (2,1,1) and local (3,1,1) give (6,1,1).
        // Skew from a rotated child under uneven scale appears only in the matrix.
        lossyScale_ = Vector3::Scale(parent_->lossyScale_, localScale_);
    } else {
        world_ = local;
        worldRotation_ = localRotation_;
        lossyScale_ = localScale_;
    }
    dirty_ = false;
    // Counts recomputations, not writes: several setter calls with no world read between them
    // raise it once.
    ++version_;
}

const Matrix4x4& Transform::localToWorldMatrix() const {
    UpdateWorld();
    return world_;
}

// ---- local setters ----

void Transform::SetLocalPosition(Vector3 p) {
    localPosition_ = p;
    MarkDirty();
}

void Transform::SetLocalRotation(Quaternion q) {
    // Renormalized on each store so that rounding errors from repeated products do not build up.
    localRotation_ = q.normalized();
    MarkDirty();
}

void Transform::SetLocalScale(Vector3 s) {
    localScale_ = s;
    MarkDirty();
}

void Transform::SetLocalPositionAndRotation(Vector3 p, Quaternion q) {
    localPosition_ = p;
    localRotation_ = q.normalized();
    MarkDirty();
}

// ---- world values ----

Vector3 Transform::position() const {
    // The fourth column of the matrix holds the translation.
    const Matrix4x4& m = localToWorldMatrix();
    return {m.at(0, 3), m.at(1, 3), m.at(2, 3)};
}

void Transform::SetPosition(Vector3 p) { SetLocalPosition(parent_ ? parent_->InverseTransformPoint(p) : p); }

Quaternion Transform::rotation() const {
    UpdateWorld();
    return worldRotation_;
}

// World rotation is parent * local, so the parent's inverse goes on the left to isolate the local
// part.
void Transform::SetRotation(Quaternion q) { SetLocalRotation(parent_ ? parent_->rotation().inverse() * q : q); }

void Transform::SetPositionAndRotation(Vector3 p, Quaternion q) {
    if (parent_) {
        SetLocalPositionAndRotation(parent_->InverseTransformPoint(p), parent_->rotation().inverse() * q);
    } else {
        SetLocalPositionAndRotation(p, q);
    }
}

Vector3 Transform::lossyScale() const {
    UpdateWorld();
    return lossyScale_;
}

Vector3 Transform::InverseTransformPoint(Vector3 p) const {
    // Without a parent the local values are the world values, so this branch can skip the cache
    // and the matrix inverse.
    if (!parent_ && localScale_ == Vector3::one()) {
        return localRotation_.inverse() * (p - localPosition_);  // common fast path, exact
    }
    return localToWorldMatrix().inverse().MultiplyPoint3x4(p);
}

Vector3 Transform::InverseTransformVector(Vector3 v) const { return localToWorldMatrix().inverse().MultiplyVector(v); }

// ---- movement ----

void Transform::Translate(Vector3 translation, Space relativeTo) {
    if (relativeTo == Space::Self) translation = TransformDirection(translation);
    SetPosition(position() + translation);
}

void Transform::Rotate(Vector3 eulerDegrees, Space relativeTo) {
    Quaternion q = Quaternion::Euler(eulerDegrees);
    // Multiplying on the right turns about the transform's own axes, on the left about the
    // world's; swapping the order changes the result.
    if (relativeTo == Space::Self) {
        SetLocalRotation(localRotation_ * q);
    } else {
        SetRotation(q * rotation());
    }
}

void Transform::Rotate(Vector3 axis, float angleDegrees, Space relativeTo) {
    Quaternion q = Quaternion::AngleAxis(angleDegrees, axis);
    if (relativeTo == Space::Self) {
        SetLocalRotation(localRotation_ * q);
    } else {
        SetRotation(q * rotation());
    }
}

void Transform::RotateAround(Vector3 point, Vector3 axis, float angleDegrees) {
    Quaternion q = Quaternion::AngleAxis(angleDegrees, axis);
    // Turns the offset from the pivot and adds the pivot back: position (3,0,0) about (1,0,0), 180
    // degrees around y, has offset (2,0,0), which becomes (-2,0,0) and lands at (-1,0,0).
    SetPositionAndRotation(point + q * (position() - point), q * rotation());
}

void Transform::LookAt(Vector3 worldPosition, Vector3 worldUp) {
    Vector3 d = worldPosition - position();
    // Closer than about 1e-6 units there is no usable direction, so the rotation is left
    // unchanged.
    if (d.sqrMagnitude() < 1e-12f) return;
    SetRotation(Quaternion::LookRotation(d, worldUp));
}
