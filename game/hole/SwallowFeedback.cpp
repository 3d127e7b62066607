/*
 * Emits one burst in the given colour at the hole's current x and z, and does nothing when the
 * feedback object, its burst or the hole is missing.
 */
#include "game/hole/SwallowFeedback.h"

#include "engine/core/Transform.h"
#include "engine/render/ParticleBurst.h"
#include "game/hole/HoleBehabiour.h"

SwallowFeedback* SwallowFeedback::instance = nullptr;

void SwallowFeedback::Awake() { instance = this; }

void SwallowFeedback::OnDestroy() {
    if (instance == this) instance = nullptr;
}

void SwallowFeedback::OnItemSwallowed(Color itemColor) {
    SwallowFeedback* f = instance;
    ::Transform* hole = HoleBehabiour::Transform();
    if (!f || !f->burst || !hole) return;
    Vector3 rim = hole->position();
    rim.y = 0.03f;  // just above the ground
    f->burst->Emit(rim, f->rimRadius, itemColor, f->shards);
}
