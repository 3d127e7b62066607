#pragma once

#include <string_view>
#include <vector>

#include "engine/core/Component.h"
#include "engine/math/Matrix4x4.h"
#include "engine/math/Quaternion.h"
#include "engine/math/Vector3.h"

enum class Space { World, Self };

// Position, rotation and scale of a GameObject relative to its parent, and the hierarchy.
// Every GameObject has exactly one, created with it (components()[0]); it cannot be destroyed on
// its own. World values are derived from the parent chain and cached behind a dirty flag.
// Units: world units; angles in degrees (Euler applied Z, X, then Y; left-handed, y up).
class Transform final : public Component {
public:
    Transform();
    ~Transform() override;

    // ---- hierarchy ----
    Transform* parent() const { return parent_; }
    // Re-parents (nullptr: becomes a root of its scene). With worldPositionStays the world
    // position, rotation and (as far as representable) scale are kept; otherwise the local
    // values are. Moves the subtree into the parent's scene; refuses (with an error log) a parent
    // that is this transform or one of its descendants. May run OnEnable/OnDisable.
    void SetParent(Transform* parent, bool worldPositionStays = true);
    int childCount() const { return static_cast<int>(children_.size()); }
    Transform* GetChild(int index) const;
    // A direct child by name, or a path of names "a/b/c" below this transform; inactive children
    // are included. nullptr if none.
    Transform* Find(std::string_view path) const;
    Transform* root() const;
    bool IsChildOf(const Transform* ancestor) const;  // true for itself, as in the common engine
    int GetSiblingIndex() const;
    void SetSiblingIndex(int index);
    void SetAsFirstSibling() { SetSiblingIndex(0); }
    void SetAsLastSibling();

    // ---- local values ----
    Vector3 localPosition() const { return localPosition_; }
    void SetLocalPosition(Vector3 p);
    Quaternion localRotation() const { return localRotation_; }
    void SetLocalRotation(Quaternion q);
    Vector3 localEulerAngles() const { return localRotation_.eulerAngles(); }
    void SetLocalEulerAngles(Vector3 degrees) { SetLocalRotation(Quaternion::Euler(degrees)); }
    Vector3 localScale() const { return localScale_; }
    void SetLocalScale(Vector3 s);
    void SetLocalPositionAndRotation(Vector3 p, Quaternion q);

    // ---- world values ----
    Vector3 position() const;
    void SetPosition(Vector3 p);
    Quaternion rotation() const;
    void SetRotation(Quaternion q);
    Vector3 eulerAngles() const { return rotation().eulerAngles(); }
    void SetEulerAngles(Vector3 degrees) { SetRotation(Quaternion::Euler(degrees)); }
    void SetPositionAndRotation(Vector3 p, Quaternion q);
    // Product of the scales up the chain (exact without rotated non-uniform parents).
    Vector3 lossyScale() const;

    Vector3 forward() const { return rotation() * Vector3::forward(); }
    Vector3 right() const { return rotation() * Vector3::right(); }
    Vector3 up() const { return rotation() * Vector3::up(); }
    void SetForward(Vector3 f) { SetRotation(Quaternion::LookRotation(f)); }

    const Matrix4x4& localToWorldMatrix() const;
    Matrix4x4 worldToLocalMatrix() const { return localToWorldMatrix().inverse(); }

    Vector3 TransformPoint(Vector3 p) const { return localToWorldMatrix().MultiplyPoint3x4(p); }
    Vector3 InverseTransformPoint(Vector3 p) const;
    // Rotation only (no scale).
    Vector3 TransformDirection(Vector3 d) const { return rotation() * d; }
    Vector3 InverseTransformDirection(Vector3 d) const { return rotation().inverse() * d; }
    // Rotation and scale (no translation).
    Vector3 TransformVector(Vector3 v) const { return localToWorldMatrix().MultiplyVector(v); }
    Vector3 InverseTransformVector(Vector3 v) const;

    // Moves by `translation`, in local axes (Space::Self) or world axes.
    void Translate(Vector3 translation, Space relativeTo = Space::Self);
    // Rotates by Euler degrees, about local axes (Space::Self) or world axes.
    void Rotate(Vector3 eulerDegrees, Space relativeTo = Space::Self);
    void Rotate(Vector3 axis, float angleDegrees, Space relativeTo = Space::Self);
    void RotateAround(Vector3 point, Vector3 axis, float angleDegrees);
    void LookAt(Vector3 worldPosition, Vector3 worldUp = Vector3::up());
    void LookAt(const Transform& target, Vector3 worldUp = Vector3::up()) { LookAt(target.position(), worldUp); }

    // Bumped on every change of this transform or an ancestor (renderers and physics compare it
    // to what they saw last; cheaper than a flag that someone must clear).
    unsigned version() const {
        if (dirty_) UpdateWorld();
        return version_;
    }

private:
    friend struct EngineAccess;
    friend class GameObject;
    void MarkDirty();
    void UpdateWorld() const;

    Vector3 localPosition_{};
    Quaternion localRotation_{};
    Vector3 localScale_{1, 1, 1};
    Transform* parent_ = nullptr;
    std::vector<Transform*> children_;

    mutable Matrix4x4 world_{};
    mutable Quaternion worldRotation_{};
    mutable Vector3 lossyScale_{1, 1, 1};
    mutable bool dirty_ = true;
    mutable unsigned version_ = 0;
};
