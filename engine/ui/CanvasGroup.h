#pragma once

#include "engine/core/Component.h"

namespace UI {

// Alpha and input switches for a whole subtree (the animator fades menus through it). The
// alphas of nested groups multiply.
class CanvasGroup final : public Component {
public:
    float alpha = 1.0f;          // 0 … 1
    bool interactable = true;    // false: buttons below ignore presses
    bool blocksRaycasts = true;  // false: widgets below are not hit at all
};

}  // namespace UI
