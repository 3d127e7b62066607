/*
 * Builds the objects of a level from pools and moves the hole between the two playgrounds. Awake
 * puts the pools in an order that lets an item value serve as index; ReloadLevel then clears what
 * the last attempt left, picks the level and places it. When stage one is done, a coroutine slides
 * the hole to the centre line and forward through the opened gates, then reports back to
 * GameController. That routine changes shared ground and hole settings, so whatever stops it for
 * good must restore them.
 */
#include "game/flow/LevelController.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Debug.h"
#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/kit/Easing.h"
#include "engine/kit/Kit.h"
#include "game/camera/CameraController.h"
#include "game/flow/GameController.h"
#include "game/ground/GroundGenerator.h"
#include "game/hole/HoleBehabiour.h"
#include "game/hole/LevelItemBehaviour.h"
#include "game/input/TouchController.h"
#include "game/levels/LevelItemsDatabase.h"
#include "game/levels/LevelLayout.h"
#include "game/levels/LevelsDatabase.h"

LevelController* LevelController::instance = nullptr;

namespace {
constexpr float kTransferSidewaysSpeed = 2.0f;  // world units per second
constexpr float kTransferForwardSpeed = 4.0f;   // world units per second
constexpr float kArriveEpsilon = 0.01f;
constexpr float kGatesOpenSeconds = 0.4f;
}  // namespace

LevelController::LevelController() { instance = this; }

LevelController::~LevelController() {
    if (instance == this) instance = nullptr;
}

void LevelController::Awake() {
    instance = this;
    cubes = Kit::Pools().Find("CubeItem");
    itemsPools.clear();
    if (!itemsDatabase) return;
    std::vector<const LevelItem*> sorted;
    for (const LevelItem& entry : itemsDatabase->Items()) sorted.push_back(&entry);
    // The position after sorting becomes the pool index, so the database needs one entry for each
    // item value, starting at 0 and without gaps. A missing or doubled entry would shift the
    // shapes after it.
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const LevelItem* a, const LevelItem* b) { return a->PartType() < b->PartType(); });
    for (const LevelItem* entry : sorted) {
        ObjectPool* pool = Kit::Pools().Find(entry->Template().name);
        if (!pool) Debug::LogError("LevelController: no pool registered as " + entry->Template().name);
        // A missing pool is stored as null rather than left out, which keeps the later indices
        // right; PlaceLevel skips its items.
        itemsPools.push_back(pool);
    }
}

void LevelController::OnDestroy() {
    if (instance == this) instance = nullptr;
}

int LevelController::LevelsAmount() {
    return instance && instance->levelsDatabase ? instance->levelsDatabase->LevelsAmount() : 0;
}

void LevelController::LoadLevel(int levelNumber) {
    // Forgetting the level makes ReloadLevel fetch one again. A direct ReloadLevel keeps the
    // pointer and uses the number only if no level is held.
    currentLevel = nullptr;
    ReloadLevel(levelNumber);
}

void LevelController::ReloadLevel(int levelNumber) {
    // A new attempt ends a transfer of the previous one (it would otherwise move the hole of the
    // new attempt and switch it to stage 2).
    if (!transfer_.isDone()) {
        // The stopped routine never reaches its own last steps, so the settings it changed on the
        // way are put back here.
        StopCoroutine(transfer_);
        GroundGenerator::stopVerticalMeshGen = false;
        HoleBehabiour::DisableAroundHoleMesh();
    }
    transfer_ = {};
    for (ObjectPool* pool : itemsPools) {
        if (pool) pool->ReturnAll();
    }
    // The listed items have just gone back to their pools and may return in another role, so old
    // pointers must not stay in the list.
    firstStageObstaclesList.clear();
    CloseGates();
    // Level numbers start at 1 and database indices at 0, so level 1 is index 0.
    if (!currentLevel && levelsDatabase) currentLevel = levelsDatabase->GetLevelByIndex(levelNumber - 1);
    PlaceLevel();
}

void LevelController::PlaceLevel() {
    int first = 0;
    int second = 0;
    auto poolFor = [this](Level::Item item) -> ObjectPool* {
        auto index = static_cast<std::size_t>(item);
        return index < itemsPools.size() ? itemsPools[index] : nullptr;
    };
    if (currentLevel) {
        for (const Level::ItemSave& save : currentLevel->Items()) {
            ObjectPool* pool = poolFor(save.Item());
            GameObject* go = pool ? pool->Get(save.Position()) : nullptr;
            // Entries without a pool, object or item component are left before the counting below,
            // so a stage total never includes an item that was not placed.
            if (!go) continue;
            go->transform()->SetEulerAngles(save.Rotation());
            go->transform()->SetLocalScale(save.Scale());
            auto* item = go->GetComponent<LevelItemBehaviour>();
            if (!item) continue;
            item->Init(save.Type());
            int stage = LevelLayout::StageOfZ(save.Position().z);
            if (save.Type() == ItemType::Obstacle) {
                // Only stage-one obstacles are listed, since they are the ones switched off while
                // the hole crosses their playground.
                if (stage == 1) firstStageObstaclesList.push_back(item);
            } else if (stage == 1) {
                ++first;
            } else if (stage == 2) {
                ++second;
            }
        }
    }
    // Both totals are overwritten on every placement, also with 0 when there is no level, so none
    // is carried over from the last attempt.
    GameController::SetFirstStageItemsAmount(first);
    GameController::SetSecondStageItemsAmount(second);

    ObjectPool* spheres = poolFor(Level::Item::Sphere);
    if (!pathSpheresTemplate || !spheres || pathSpheresTemplate->childCount() == 0) return;
    Vector3 origin = pathSpheresTemplate->position();
    Vector3 scale = pathSpheresTemplate->GetChild(0)->localScale();
    for (int i = 0; i < pathSpheresTemplate->childCount(); ++i) {
        // The local position plus the template's position is the world position as long as the
        // template is neither rotated nor scaled: a child at z 2 under a template at z 10 gives z
        // 12.
        GameObject* go = spheres->Get(pathSpheresTemplate->GetChild(i)->localPosition() + origin);
        if (!go) continue;
        go->transform()->SetLocalScale(scale);
        go->transform()->SetRotation(Quaternion::identity());
        // These are normal items but are left out of both totals set above, so missing one cannot
        // keep a stage from finishing.
        if (auto* item = go->GetComponent<LevelItemBehaviour>()) item->Init(ItemType::Normal);
    }
}

void LevelController::OnFirstStageCompleted() {
    Transform* hole = HoleBehabiour::Transform();
    if (!hole) return;
    // One transfer at a time: a second request (the skip button) restarts it from where the
    // hole is.
    if (!transfer_.isDone()) StopCoroutine(transfer_);
    transfer_ = StartCoroutine(MoveHoleToNextStage(hole));
}

Routine LevelController::MoveHoleToNextStage(Transform* hole) {
    // Steering goes off first, so that the player and this routine do not both move the hole.
    TouchController::Deactivate();
    DeactivateFirstStageObstacles();
    OpenGates();
    const float center = GroundGenerator::PlaygroundCenter();
    // With a fixed step of 0.02 s the hole moves 0.04 units per step, so one unit off centre takes
    // 25 steps, or half a second.
    while (std::fabs(hole->position().x - center) > kArriveEpsilon) {
        Vector3 p = hole->position();
        hole->SetPosition(Vector3::MoveTowards(p, {center, p.y, p.z}, kTransferSidewaysSpeed * Time::fixedDeltaTime()));
        GroundGenerator::UpdateGround();
        co_await WaitForFixedUpdate{};
    }
    HoleBehabiour::EnableAroundHoleMesh();
    {
        Vector3 p = hole->position();
        // The loop may stop up to 0.01 short, so x is set exactly before the forward run, which
        // leaves x unchanged.
        hole->SetPosition({center, p.y, p.z});
    }
    const float targetZ = LevelLayout::SecondStageZ + LevelLayout::HoleStartOffsetZ;
    CameraController::MoveToSecondStage();
    GroundGenerator::stopVerticalMeshGen = true;
    while (std::fabs(hole->position().z - targetZ) > kArriveEpsilon) {
        Vector3 p = hole->position();
        hole->SetPosition(Vector3::MoveTowards(p, {p.x, p.y, targetZ}, kTransferForwardSpeed * Time::fixedDeltaTime()));
        GroundGenerator::UpdateGround();
        GroundGenerator::UpdateConnectingPath();
        co_await WaitForFixedUpdate{};
    }
    // Restored only now that the hole has reached the second playground and can no longer run over
    // them.
    ActivateFirstStageObstacles();
    HoleBehabiour::DisableAroundHoleMesh();
    GameController::OnSecondStageReached();
    // Cleared before the last UpdateGround, so that update already works with the normal setting
    // again.
    GroundGenerator::stopVerticalMeshGen = false;
    GroundGenerator::RecalculateNormals();
    GroundGenerator::UpdateGround();
}

void LevelController::DeactivateFirstStageObstacles() {
    for (LevelItemBehaviour* item : firstStageObstaclesList) item->Deactivate();
}

void LevelController::ActivateFirstStageObstacles() {
    for (LevelItemBehaviour* item : firstStageObstaclesList) item->Activate();
}

void LevelController::CloseGates() {
    // A gates tween of the previous attempt must not flatten the closed gates later.
    if (gatesTween_) Kit::Tweens().Cancel(gatesTween_);
    gatesTween_ = 0;
    if (gatesTransform) gatesTransform->SetLocalScale(Vector3::one());
}

void LevelController::OpenGates() {
    if (!gatesTransform) return;
    Transform* gates = gatesTransform;
    if (gatesTween_) Kit::Tweens().Cancel(gatesTween_);
    // Only the height shrinks, from 1 to 0 in 0.4 s; the end callback then sets the other two axes
    // to zero as well. CloseGates cancels through the stored handle.
    gatesTween_ = Kit::Tweens().To(
        Vector3::one(), Vector3{1.0f, 0.0f, 1.0f}, kGatesOpenSeconds, Ease::OutCubic,
        [gates](Vector3 s) { gates->SetLocalScale(s); }, [gates] { gates->SetLocalScale(Vector3::zero()); },
        gates->gameObject());
}
