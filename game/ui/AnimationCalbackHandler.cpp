/*
 * Runs the handlers from a copy of the list when the matching event arrives, skipping empty ones.
 */
#include "game/ui/AnimationCalbackHandler.h"

void AnimationCalbackHandler::AnimationCallback() {
    std::vector<std::function<void()>> handlers = callback;  // a handler may change the list
    for (auto& h : handlers) {
        if (h) h();
    }
}

void AnimationCalbackHandler::OnAnimationEvent(std::string_view functionName) {
    if (functionName == "AnimationCallback") AnimationCallback();
}
