#pragma once

#include "engine/core/Behaviour.h"
#include "engine/math/Color.h"

class ParticleBurst;

// What a player sees when the hole swallows a normal item: a short burst of shards in the item's
// colour out of the rim around the hole (the sound and the light vibration come from
// GameController). One per scene, reached through the static `instance`; costs nothing between
// bursts. Main thread only.
class SwallowFeedback final : public Behaviour {
public:
    static SwallowFeedback* instance;

    ParticleBurst* burst = nullptr;  // set by the scene: on an object of its own at the origin
    int shards = 18;
    float rimRadius = 0.5f;  // the opening's radius

    // A burst at the rim of the hole where it is now.
    static void OnItemSwallowed(Color itemColor);

    void Awake() override;
    void OnDestroy() override;
};
