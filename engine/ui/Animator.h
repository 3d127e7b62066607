#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Behaviour.h"
#include "engine/math/Vector2.h"

namespace UI {

class RectTransform;
class CanvasGroup;

// Receives the events of an animation clip: every component on the animator's object that
// implements it is told the event's function name when the clip's time passes the event.
class AnimationEventReceiver {
public:
    virtual ~AnimationEventReceiver() = default;
    virtual void OnAnimationEvent(std::string_view functionName) = 0;
};

struct Keyframe {
    float time = 0;  // seconds from the clip start
    float value = 0;
};

// A keyframed animation of the widget's offset from its rest position (reference units), its
// alpha (through a CanvasGroup on the object) and its uniform scale (× the rest scale). Values
// between keys are interpolated with a smooth step; an empty track leaves the property at rest.
struct AnimationClip {
    std::string name;
    float length = 0;  // seconds
    bool loop = false;
    std::vector<Keyframe> offsetX, offsetY, alpha, scale;
    struct EventMark {
        float time = 0;
        std::string functionName;
    };
    std::vector<EventMark> events;

    static float Sample(const std::vector<Keyframe>& track, float time, float restValue);
};

// A small animation state machine (the common engine's Animator): named states with clips,
// trigger parameters and transitions taken when their trigger is set. Runs on scaled game time in
// Update. Re-enabling the object returns it to the default state with every trigger cleared.
class Animator final : public Behaviour {
public:
    static int StringToHash(std::string_view name);

    void AddState(AnimationClip clip);
    void SetDefaultState(std::string_view name);
    // From `fromState` (empty: any state other than `toState`) to `toState` when `trigger` is set.
    void AddTransition(std::string_view fromState, std::string_view trigger, std::string_view toState);

    void SetTrigger(std::string_view name) { SetTrigger(StringToHash(name)); }
    void SetTrigger(int id);
    void ResetTrigger(int id);
    bool IsTriggerSet(int id) const;

    const std::string& currentState() const;
    float stateTime() const { return time_; }
    // Advances by `dt` seconds now (Update calls it with the frame time).
    void Step(float dt);

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void Update() override;

private:
    struct Transition {
        std::string from, to;
        int trigger;
    };
    int FindState(std::string_view name) const;
    void Enter(int state);
    void Apply();
    void CaptureRest();

    std::vector<AnimationClip> states_;
    std::vector<Transition> transitions_;
    std::vector<int> triggers_;
    int defaultState_ = -1;
    int current_ = -1;
    float time_ = 0;
    bool restCaptured_ = false;
    Vector2 restPosition_;
    float restScale_ = 1, restAlpha_ = 1;
};

}  // namespace UI
