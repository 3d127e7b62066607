/*
 * Takes a light's direction from its transform and picks one usable light among those registered.
 */
#include "engine/render/Light.h"

#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"

Vector3 Light::direction() const { return transform()->forward(); }

Light* Light::main() {
    Light* best = nullptr;
    for (Light* l : registered()) {
        if (!l->enabled() || !l->gameObject() || !l->gameObject()->activeInHierarchy() || l->IsDestroyPending())
            continue;
        // Lowest instance ID wins, whatever the registration order.
        if (!best || l->GetInstanceID() < best->GetInstanceID()) best = l;
    }
    return best;
}
