#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/core/Behaviour.h"
#include "engine/math/Vector2.h"
#include "engine/math/Vector3.h"

class LevelItemBehaviour;

// The built-in player. It steers only as a finger would: presses, drags and releases injected
// as pointer input in screen pixels (Input::InjectPointer*), never by moving the hole. Each
// frame it reads the hole's playground position and the items from the scene, picks the
// nearest normal item of the stage in play, plans a grid path to it that keeps a clearance
// margin around every obstacle (hole radius + obstacle footprint + margin), and turns the next
// path point into a drag through TouchController's pixel scale. It taps the start area at the
// beginning of every attempt and, after an obstacle, takes the revive (through the flow's
// seams, standing in for the continue button and a watched advert) when `takeRevive` is set.
class AutoPlayer final : public Behaviour {
public:
    struct Stats {
        int levelsCompleted = 0;
        int attempts = 0;
        int revives = 0;  // revives granted
        int obstaclesAbsorbed = 0;
        int itemsAbsorbed = 0;  // normal items of finished levels
    };
    // One finished level (won) or lost attempt.
    struct LevelResult {
        int level = 0;
        bool completed = false;
        float gameSeconds = 0.0f;  // since the attempt began
        int items = 0;             // normal items absorbed in this attempt
        int obstacles = 0;
    };

    int levelsToPlay = -1;   // quit the engine after this many completed levels; < 0: never
    bool takeRevive = true;  // take the revive after the first obstacle of an attempt
    // Replace the game-over screen and the revive panel by the flow's seams (set before Awake).
    // False when the real panels are wired and another component presses their buttons.
    bool standInForPanels = true;
    float clearanceMargin = 0.06f;  // extra world units kept from obstacle footprints
    float maxStepPerFrame = 0.07f;  // world units the drag moves the target per frame
    // Told every finished level (the app prints it).
    std::function<void(const LevelResult&)> onLevelFinished;

    void Awake() override;
    void OnDestroy() override;
    void Update() override;

    static const Stats& stats();
    static void ResetStats();

    // Grid path on the stage from `from` to `to` (world x/z), avoiding discs (x, z, radius);
    // empty when there is none. Exposed for tests.
    static std::vector<Vector2> PlanPath(Vector2 from, Vector2 to, float minZ, const std::vector<Vector3>& discs);

private:
    void Press(Vector2 pixel);
    void Release();
    void SteerToward(Vector3 waypoint);
    LevelItemBehaviour* PickTarget(Vector3 hole, bool secondStage);
    void TrackAttempt();

    bool pressed_ = false;
    bool releasedThisFrame_ = false;
    Vector2 pointer_;
    // Pooled items, kept across frames: they are deactivated and reused, never destroyed while
    // the game scene (and this player in it) lives.
    LevelItemBehaviour* target_ = nullptr;
    float targetSince_ = 0.0f;
    std::vector<Vector2> path_;
    int replanIn_ = 0;
    std::vector<LevelItemBehaviour*> skipped_;  // targets given up on in this stage
    // Attempt tracking.
    bool inAttempt_ = false;
    int attemptLevel_ = 0;
    float attemptStart_ = 0.0f;
    int attemptItems_ = 0;
    int attemptObstacles_ = 0;
    int lastAbsorbedSeen_ = 0;
    int lastState_ = -1;
    bool lastReviveUsed_ = false;
};
