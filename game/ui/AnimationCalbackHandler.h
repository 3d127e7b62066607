#pragma once

#include <functional>
#include <vector>

#include "engine/core/Behaviour.h"
#include "engine/ui/Animator.h"

// Forwards the animation event "AnimationCallback" of the animator on its object to the handlers
// chosen by the scene (the menu's hide animation ends in UIController::OnMenuHiden).
class AnimationCalbackHandler final : public Behaviour, public UI::AnimationEventReceiver {
public:
    std::vector<std::function<void()>> callback;

    // Invokes every handler, in order.
    void AnimationCallback();
    void OnAnimationEvent(std::string_view functionName) override;
};
