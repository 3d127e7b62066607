#include "game/ui/DelayedObjectDisabler.h"

#include "engine/core/GameObject.h"
#include "engine/core/Ref.h"
#include "engine/kit/Kit.h"

void DelayedObjectDisabler::OnEnable() {
    Kit::EnsureDriver();
    // Owned by this component: the call is dropped if the object is destroyed first.
    Ref<GameObject> target(gameObject());
    Kit::Delays().Schedule(
        delay,
        [target] {
            if (target) target->SetActive(false);
        },
        this);
}
