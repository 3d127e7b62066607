/*
 * Plays keyframed clips on a UI object as changes relative to a rest pose of position, scale and
 * alpha. Each Step takes at most one triggered transition, advances the clip time, writes the pose
 * through Apply, and then reports the events it passed to the object's receivers. States are held
 * by index, a negative one meaning none. Transitions look their target up by name when they fire,
 * so states and transitions may be added in either order.
 */
#include "engine/ui/Animator.h"

#include <algorithm>

#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/RectTransform.h"

namespace UI {

// AddTransition stores this hash, so ids given to SetTrigger must match it. The mask clears the
// sign bit: an empty name leaves h at 2166136261, which gives 18652613.
int Animator::StringToHash(std::string_view name) {
    // FNV-1a folded to 31 bits: stable across runs, so ids can be stored in fields.
    std::uint32_t h = 2166136261u;
    for (unsigned char c : name) {
        h ^= c;
        h *= 16777619u;
    }
    return static_cast<int>(h & 0x7fffffffu);
}

// Keys must be sorted by time. Outside the track the first or last value holds.
float AnimationClip::Sample(const std::vector<Keyframe>& track, float t, float rest) {
    if (track.empty()) return rest;
    if (t <= track.front().time) return track.front().value;
    if (t >= track.back().time) return track.back().value;
    for (std::size_t i = 1; i < track.size(); ++i) {
        const Keyframe& a = track[i - 1];
        const Keyframe& b = track[i];
        if (t <= b.time) {
            float u = b.time > a.time ? (t - a.time) / (b.time - a.time) : 1.0f;
            // Smoothstep easing: a quarter of the way from 0 to 10, u = 0.25 becomes 0.15625 and
            // the value 1.5625.
            u = u * u * (3 - 2 * u);
            return a.value + (b.value - a.value) * u;
        }
    }
    return track.back().value;
}

void Animator::AddState(AnimationClip clip) {
    states_.push_back(std::move(clip));
    if (defaultState_ < 0) defaultState_ = 0;
    // States added after OnEnable (a builder filling an active animator): start in the default.
    if (current_ < 0 && isActiveAndEnabled()) Enter(defaultState_);
}

void Animator::SetDefaultState(std::string_view name) {
    int s = FindState(name);
    if (s < 0) return;
    // Taken before defaultState_ changes: only an animator still at time 0 of the old default is
    // moved to the new one.
    bool wasDefault = current_ == defaultState_ && time_ == 0;
    defaultState_ = s;
    if (wasDefault && isActiveAndEnabled()) Enter(defaultState_);
}

void Animator::AddTransition(std::string_view from, std::string_view trigger, std::string_view to) {
    transitions_.push_back({std::string(from), std::string(to), StringToHash(trigger)});
}

void Animator::SetTrigger(int id) {
    if (!IsTriggerSet(id)) triggers_.push_back(id);
}
void Animator::ResetTrigger(int id) { std::erase(triggers_, id); }
bool Animator::IsTriggerSet(int id) const {
    return std::find(triggers_.begin(), triggers_.end(), id) != triggers_.end();
}

const std::string& Animator::currentState() const {
    static const std::string none;
    return current_ >= 0 ? states_[static_cast<std::size_t>(current_)].name : none;
}

int Animator::FindState(std::string_view name) const {
    for (std::size_t i = 0; i < states_.size(); ++i) {
        if (states_[i].name == name) return static_cast<int>(i);
    }
    return -1;
}

void Animator::CaptureRest() {
    if (restCaptured_) return;
    // Captured only once, since Apply overwrites these values and a later capture would take an
    // animated pose for the rest pose.
    restCaptured_ = true;
    if (auto* rt = GetComponent<RectTransform>()) restPosition_ = rt->anchoredPosition;
    restScale_ = transform()->localScale().x;
    if (auto* g = GetComponent<CanvasGroup>()) restAlpha_ = g->alpha;
}

void Animator::Awake() { CaptureRest(); }

void Animator::OnEnable() {
    triggers_.clear();
    Enter(defaultState_);
}

void Animator::OnDisable() { triggers_.clear(); }

void Animator::Enter(int state) {
    current_ = state;
    time_ = 0;
    Apply();
}

void Animator::Update() { Step(Time::deltaTime()); }

void Animator::Step(float dt) {
    // A set trigger with a matching transition is consumed; others wait (as in the common engine).
    for (const Transition& t : transitions_) {
        if (!IsTriggerSet(t.trigger)) continue;
        const std::string& cur = currentState();
        // An empty from matches any state except the target, so it cannot restart a clip already
        // playing. With an unknown target the trigger stays set.
        if ((t.from.empty() && cur != t.to) || (!t.from.empty() && t.from == cur)) {
            int to = FindState(t.to);
            if (to < 0) continue;
            ResetTrigger(t.trigger);
            Enter(to);
            break;
        }
    }
    if (current_ < 0) return;
    const AnimationClip& clip = states_[static_cast<std::size_t>(current_)];
    float before = time_;
    float after = time_ + dt;
    if (!clip.loop) after = std::min(after, clip.length);
    time_ = after;
    // With length 1, time 0.9 and dt 0.3, time_ wraps to 0.2 while after stays 1.2, so an event at
    // 0.95 is still found below.
    if (clip.loop && clip.length > 0 && time_ >= clip.length) time_ = std::fmod(time_, clip.length);
    Apply();
    // Events whose time lies in (before, after]; an event at 0 fires on the first step. Copy the
    // names first: a receiver may deactivate this object or change its state.
    std::vector<std::string> due;
    for (const auto& e : clip.events) {
        bool first = before == 0 && e.time == 0 && after > 0;
        if (first || (e.time > before && e.time <= after)) due.push_back(e.functionName);
    }
    int stateAtStep = current_;
    for (const std::string& name : due) {
        for (auto* r : gameObject()->GetComponents<AnimationEventReceiver>()) r->OnAnimationEvent(name);
        // Stops once a receiver has changed the state or disabled the animator, as the remaining
        // names belong to the old state.
        if (current_ != stateAtStep || !isActiveAndEnabled()) break;
    }
}

void Animator::Apply() {
    CaptureRest();
    const AnimationClip* clip = current_ >= 0 ? &states_[static_cast<std::size_t>(current_)] : nullptr;
    auto sample = [&](const std::vector<Keyframe>& track, float rest) {
        return clip ? AnimationClip::Sample(track, time_, rest) : rest;
    };
    // An empty track samples to its rest value, so with no clip the pose returns to rest.
    static const std::vector<Keyframe> none;
    if (auto* rt = GetComponent<RectTransform>()) {
        rt->anchoredPosition = {restPosition_.x + sample(clip ? clip->offsetX : none, 0.0f),
                                restPosition_.y + sample(clip ? clip->offsetY : none, 0.0f)};
    }
    float s = restScale_ * sample(clip ? clip->scale : none, 1.0f);
    Vector3 ls = transform()->localScale();
    if (ls.x != s || ls.y != s) transform()->SetLocalScale({s, s, ls.z});
    if (clip && !clip->alpha.empty()) {
        auto* g = GetComponent<CanvasGroup>();
        if (!g) g = gameObject()->AddComponent<CanvasGroup>();
        g->alpha = restAlpha_ * sample(clip->alpha, 1.0f);
    } else if (auto* g = GetComponent<CanvasGroup>()) {
        // Without an alpha track the rest alpha is restored, so a fade from the previous state
        // does not linger.
        g->alpha = restAlpha_;
    }
}

}  // namespace UI
