#pragma once

#include <vector>

#include "engine/core/Behaviour.h"
#include "engine/core/Routine.h"
#include "engine/kit/Tweens.h"

class GameObject;
class LevelItemBehaviour;
class LevelItemsDatabase;
class LevelsDatabase;
class Level;
class ObjectPool;
class Transform;

// Turns a Level record into the objects of a playable level: recycles the previous attempt's
// items, places the level's items from the kit's pools (pool index = Item value), counts the
// normal items of each stage for GameController, lays out the path spheres, keeps the first
// stage's obstacles, and runs the scripted transfer of the hole to the second playground on
// the physics step. One per scene, reached through `instance`. Main thread only.
class LevelController final : public Behaviour {
public:
    // A raw pointer is safe: set by the constructor, cleared by the destructor (never dangles).
    static LevelController* instance;

    // Set by the scene builder before activation; the databases outlive the scene, the transforms
    // and pools are objects of this scene, destroyed only together with it.
    LevelItemsDatabase* itemsDatabase = nullptr;
    const LevelsDatabase* levelsDatabase = nullptr;
    Transform* cameraTransform = nullptr;      // kept; not used by the level controller
    Transform* gatesTransform = nullptr;       // flattened (scaled) when the hole leaves stage 1
    Transform* pathSpheresTemplate = nullptr;  // children mark the path spheres (at least one)

    std::vector<ObjectPool*> itemsPools;  // one per shape, index = Item value
    // Kept across frames: pooled items are only ever deactivated, never destroyed, while their
    // pool (an object of this scene) lives.
    std::vector<LevelItemBehaviour*> firstStageObstaclesList;
    const Level* currentLevel = nullptr;
    ObjectPool* cubes = nullptr;  // the "CubeItem" pool; looked up, not used further

    LevelController();
    ~LevelController() override;

    void Awake() override;
    void OnDestroy() override;

    // Number of levels in the database.
    static int LevelsAmount();

    void LoadLevel(int levelNumber);
    void ReloadLevel(int levelNumber);
    void OnFirstStageCompleted();
    Routine MoveHoleToNextStage(Transform* hole);
    void DeactivateFirstStageObstacles();
    void ActivateFirstStageObstacles();
    void CloseGates();
    void OpenGates();

    // True while the transfer routine runs (state Changing).
    bool transferRunning() const { return !transfer_.isDone(); }

private:
    void PlaceLevel();

    Coroutine transfer_;
    KitHandle gatesTween_ = 0;
};
