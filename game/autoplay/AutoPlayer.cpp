#include "game/autoplay/AutoPlayer.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <utility>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/input/Input.h"
#include "engine/render/Screen.h"
#include "game/flow/GameController.h"
#include "game/flow/LevelController.h"
#include "game/hole/HoleBehabiour.h"
#include "game/hole/LevelItemBehaviour.h"
#include "game/input/TouchController.h"
#include "game/levels/LevelItemsDatabase.h"
#include "game/levels/LevelLayout.h"
#include "game/levels/LevelRules.h"
#include "game/state/GameHooks.h"

namespace {

AutoPlayer::Stats g_stats;

constexpr float kCell = 0.1f;  // planning grid, world units
constexpr float kHoleRadius = LevelLayout::HoleRadius;
constexpr int kReplanFrames = 6;
constexpr float kGiveUpSeconds = 12.0f;  // a target not swallowed by then is skipped for a while

struct Grid {
    int nx = 0, nz = 0;
    float x0 = 0, z0 = 0;
    std::vector<std::uint8_t> blocked;
    Vector2 Center(int ix, int iz) const { return {x0 + ix * kCell, z0 + iz * kCell}; }
    int Index(int ix, int iz) const { return iz * nx + ix; }
    void Nearest(Vector2 p, int& ix, int& iz) const {
        ix = std::clamp(static_cast<int>(std::lround((p.x - x0) / kCell)), 0, nx - 1);
        iz = std::clamp(static_cast<int>(std::lround((p.y - z0) / kCell)), 0, nz - 1);
    }
};

// Fills `g` (its buffer reused from the last plan).
void MakeGrid(Grid& g, float minZ, const std::vector<Vector3>& discs) {
    g.x0 = LevelLayout::HoleMinX;
    g.z0 = LevelLayout::HoleMinZ + minZ;
    g.nx = static_cast<int>(std::floor((LevelLayout::HoleMaxX - LevelLayout::HoleMinX) / kCell + 1e-3f)) + 1;
    g.nz = static_cast<int>(std::floor((LevelLayout::HoleMaxZ - LevelLayout::HoleMinZ) / kCell + 1e-3f)) + 1;
    g.blocked.assign(static_cast<std::size_t>(g.nx * g.nz), 0);
    for (const Vector3& d : discs) {
        int ax = std::max(0, static_cast<int>(std::floor((d.x - d.z - g.x0) / kCell)));
        int bx = std::min(g.nx - 1, static_cast<int>(std::ceil((d.x + d.z - g.x0) / kCell)));
        int az = std::max(0, static_cast<int>(std::floor((d.y - d.z - g.z0) / kCell)));
        int bz = std::min(g.nz - 1, static_cast<int>(std::ceil((d.y + d.z - g.z0) / kCell)));
        const float r2 = d.z * d.z;
        for (int iz = az; iz <= bz; ++iz) {
            const float dz = (g.z0 + iz * kCell) - d.y;  // the cell centre's z, as Center gives it
            const float dz2 = dz * dz;
            std::uint8_t* row = g.blocked.data() + static_cast<std::size_t>(g.Index(0, iz));
            for (int ix = ax; ix <= bx; ++ix) {
                const float dx = (g.x0 + ix * kCell) - d.x;
                if (dx * dx + dz2 < r2) row[ix] = 1;
            }
        }
    }
}

// The search's per-cell state, kept between plans (a plan runs every few frames): a cell's cost
// and parent hold only while its stamp is the current plan's, so nothing is cleared per plan.
struct SearchCells {
    std::vector<float> cost;
    std::vector<int> parent;
    std::vector<std::uint32_t> stamp;
    std::uint32_t current = 0;

    void Begin(std::size_t n) {
        if (stamp.size() != n) {
            cost.assign(n, 0.0f);
            parent.assign(n, -1);
            stamp.assign(n, 0u);
            current = 0;
        }
        if (++current == 0) {  // wrapped: every stamp looks current
            std::fill(stamp.begin(), stamp.end(), 0u);
            current = 1;
        }
    }
    float Cost(int i) const {
        return stamp[static_cast<std::size_t>(i)] == current ? cost[static_cast<std::size_t>(i)] : 1e30f;
    }
    int Parent(int i) const {
        return stamp[static_cast<std::size_t>(i)] == current ? parent[static_cast<std::size_t>(i)] : -1;
    }
    void Set(int i, float c, int p) {
        stamp[static_cast<std::size_t>(i)] = current;
        cost[static_cast<std::size_t>(i)] = c;
        parent[static_cast<std::size_t>(i)] = p;
    }
};

// Scratch of PlanPath (main thread only, as the player is).
struct PlanScratch {
    Grid grid;
    SearchCells cells;
    std::vector<std::pair<float, int>> open;  // a min-heap, as std::priority_queue keeps it
};

PlanScratch& Scratch() {
    static PlanScratch scratch;
    return scratch;
}

}  // namespace

const AutoPlayer::Stats& AutoPlayer::stats() { return g_stats; }
void AutoPlayer::ResetStats() { g_stats = {}; }

// Discs are (x, z, radius) packed into Vector3 as (x, y = z, z = radius).
std::vector<Vector2> AutoPlayer::PlanPath(Vector2 from, Vector2 to, float minZ, const std::vector<Vector3>& discs) {
    PlanScratch& scratch = Scratch();
    Grid& g = scratch.grid;
    MakeGrid(g, minZ, discs);
    int sx, sz, tx, tz;
    g.Nearest(from, sx, sz);
    g.Nearest(to, tx, tz);
    if (g.blocked[static_cast<std::size_t>(g.Index(tx, tz))]) {
        // The item lies inside an obstacle's zone (it was pushed there): aim at the nearest safe
        // cell within reach instead; the hole's pull draws the item over from there.
        constexpr int kReach = 8;  // cells
        int bx = -1, bz = -1;
        float best = 1e30f;
        for (int dz = -kReach; dz <= kReach; ++dz) {
            for (int dx = -kReach; dx <= kReach; ++dx) {
                int x = tx + dx, z = tz + dz;
                if (x < 0 || z < 0 || x >= g.nx || z >= g.nz || g.blocked[static_cast<std::size_t>(g.Index(x, z))])
                    continue;
                float d = static_cast<float>(dx * dx + dz * dz);
                if (d < best) {
                    best = d;
                    bx = x;
                    bz = z;
                }
            }
        }
        if (bx < 0) return {};
        tx = bx;
        tz = bz;
        to = g.Center(tx, tz);
    }
    const int n = g.nx * g.nz;
    SearchCells& cells = scratch.cells;
    cells.Begin(static_cast<std::size_t>(n));
    std::vector<std::pair<float, int>>& open = scratch.open;
    open.clear();
    const std::greater<> later;  // the heap's top is the smallest (f, cell)
    int start = g.Index(sx, sz), goal = g.Index(tx, tz);
    cells.Set(start, 0.0f, -1);
    auto h = [&](int ix, int iz) { return std::hypot(static_cast<float>(ix - tx), static_cast<float>(iz - tz)); };
    open.push_back({h(sx, sz), start});
    std::push_heap(open.begin(), open.end(), later);
    while (!open.empty()) {
        std::pop_heap(open.begin(), open.end(), later);
        auto [f, cur] = open.back();
        open.pop_back();
        if (cur == goal) break;
        int cx = cur % g.nx, cz = cur / g.nx;
        float base = cells.Cost(cur);
        if (f - h(cx, cz) > base + 1e-4f) continue;
        for (int dz = -1; dz <= 1; ++dz) {
            for (int dx = -1; dx <= 1; ++dx) {
                if (!dx && !dz) continue;
                int nx = cx + dx, nz = cz + dz;
                if (nx < 0 || nz < 0 || nx >= g.nx || nz >= g.nz) continue;
                int ni = g.Index(nx, nz);
                // The start cell may lie inside a zone (the hole was pushed there); leaving it is allowed.
                if (g.blocked[static_cast<std::size_t>(ni)]) continue;
                if (dx && dz &&
                    (g.blocked[static_cast<std::size_t>(g.Index(cx + dx, cz))] ||
                     g.blocked[static_cast<std::size_t>(g.Index(cx, cz + dz))]))
                    continue;
                float c = base + ((dx && dz) ? 1.41421356f : 1.0f);
                if (c < cells.Cost(ni)) {
                    cells.Set(ni, c, cur);
                    open.push_back({c + h(nx, nz), ni});
                    std::push_heap(open.begin(), open.end(), later);
                }
            }
        }
    }
    if (cells.Parent(goal) < 0 && goal != start) return {};
    std::vector<Vector2> path;
    for (int i = goal; i >= 0 && i != start; i = cells.Parent(i)) {
        path.push_back(g.Center(i % g.nx, i / g.nx));
    }
    std::reverse(path.begin(), path.end());
    path.push_back(to);
    return path;
}

void AutoPlayer::Awake() {
    if (!standInForPanels) return;
    // Stand-ins for a finger on the continue button and a watched rewarded advert.
    Hooks().showGameOverPanel = [this](int) {
        if (takeRevive && GameController::instance) {
            GameController::instance->OnReviveUsed();
        } else {
            GameController::OnGameOverPanelClosed();
        }
    };
    Hooks().showRewardVideoGetGift = [](const std::string&, GameHooks::Done done) { done(true); };
}

void AutoPlayer::OnDestroy() {
    if (standInForPanels) ResetGameHooks();
}

void AutoPlayer::Press(Vector2 pixel) {
    pointer_ = pixel;
    Input::InjectPointerDown(pixel.x, pixel.y);
    pressed_ = true;
}

void AutoPlayer::Release() {
    if (!pressed_) return;
    Input::InjectPointerUp(pointer_.x, pointer_.y);
    pressed_ = false;
    releasedThisFrame_ = true;
}

void AutoPlayer::TrackAttempt() {
    GameController* g = GameController::instance;
    int state = static_cast<int>(g->levelState);
    // A granted revive, whoever granted it (the stand-in above or the real panel and advert).
    if (g->reviveUsed && !lastReviveUsed_) ++g_stats.revives;
    lastReviveUsed_ = g->reviveUsed;
    if (g->waitingForTap && !inAttempt_) {
        inAttempt_ = true;
        ++g_stats.attempts;
        attemptLevel_ = g->currentLevel;
        attemptStart_ = Time::time();
        attemptObstacles_ = 0;
        skipped_.clear();
        target_ = nullptr;
    }
    if (inAttempt_ && state == static_cast<int>(LevelState::GameNotActive) && lastState_ != state) {
        LevelResult r;
        r.level = attemptLevel_;
        r.gameSeconds = Time::time() - attemptStart_;
        if (g->currentLevel != attemptLevel_) {
            r.completed = true;
            r.items = g->firstStageItemsAmount + g->secondStageItemsAmount;
            r.obstacles = attemptObstacles_;
            ++g_stats.levelsCompleted;
            g_stats.itemsAbsorbed += r.items;
            inAttempt_ = false;
            if (onLevelFinished) onLevelFinished(r);
            if (levelsToPlay >= 0 && g_stats.levelsCompleted >= levelsToPlay) Engine::Quit();
        } else {
            ++attemptObstacles_;
            ++g_stats.obstaclesAbsorbed;
            // A revive keeps the attempt; a restart begins a new one (waitingForTap again).
            if (g->reviveUsed || !takeRevive) inAttempt_ = false;
        }
    }
    lastState_ = state;
}

LevelItemBehaviour* AutoPlayer::PickTarget(Vector3 hole, bool secondStage) {
    LevelItemBehaviour* best = nullptr;
    float bestD = 1e30f;
    Registry<LevelItemBehaviour>::ForEachActive([&](LevelItemBehaviour* item) {
        if (item->type != ItemType::Normal) return;
        Vector3 p = item->transformRef->position();
        // Items below the surface are included: one that got wedged in the ground when the
        // opening moved on falls once the hole comes back over it.
        int stage = LevelLayout::StageOfZ(p.z);
        if (stage != (secondStage ? 2 : 1)) return;
        if (std::find(skipped_.begin(), skipped_.end(), item) != skipped_.end()) return;
        float d = (Vector2{p.x, p.z} - Vector2{hole.x, hole.z}).magnitude();
        if (d < bestD) {
            bestD = d;
            best = item;
        }
    });
    return best;
}

void AutoPlayer::SteerToward(Vector3 waypoint) {
    TouchController* touch = TouchController::instance;
    float scale = touch->pixelToPlayground * touch->touchSens;
    Vector3 delta = waypoint - touch->targetPosition;
    delta.y = 0;
    float len = delta.magnitude();
    if (len > maxStepPerFrame) delta = delta * (maxStepPerFrame / len);
    Vector2 move{delta.x / scale, delta.z / (scale * touch->heightToWidthCoef)};
    Vector2 next = pointer_ + move;
    const float margin = 8.0f;
    if (next.x < margin || next.y < margin || next.x > Screen::width() - margin || next.y > Screen::height() - margin) {
        // The finger reached the screen edge: lift it; the next press re-anchors at the hole.
        Release();
        return;
    }
    pointer_ = next;
    Input::InjectPointerMove(pointer_.x, pointer_.y);
}

void AutoPlayer::Update() {
    GameController* g = GameController::instance;
    TouchController* touch = TouchController::instance;
    Transform* hole = HoleBehabiour::Transform();
    bool released = releasedThisFrame_;
    releasedThisFrame_ = false;
    if (!g || !touch || !hole) return;
    TrackAttempt();
    Vector2 center{Screen::width() * 0.5f, Screen::height() * 0.5f};

    if (g->waitingForTap) {
        // Press the start area; keep the finger down and start dragging from there.
        if (!pressed_ && !released) Press(center);
        return;
    }
    LevelState state = g->levelState;
    if (!touch->isTouchActive || (state != LevelState::First && state != LevelState::Second)) {
        Release();
        target_ = nullptr;
        path_.clear();
        return;
    }
    if (!pressed_) {
        if (!released) Press(center);
        return;
    }
    bool second = state == LevelState::Second;
    Vector3 holePos = hole->position();

    // Keep the target (and the hole under it) until it has dropped well into the hole.
    if (target_ && (!target_->gameObject()->activeInHierarchy() || target_->transformRef->position().y < -0.6f)) {
        target_ = nullptr;
    }
    if (target_ && Time::time() - targetSince_ > kGiveUpSeconds) {
        skipped_.push_back(target_);
        target_ = nullptr;
    }
    if (!target_) {
        target_ = PickTarget(holePos, second);
        targetSince_ = Time::time();
        replanIn_ = 0;
        if (!target_) {
            skipped_.clear();  // retry the skipped ones
            return;
        }
    }
    if (--replanIn_ <= 0) {
        replanIn_ = kReplanFrames;
        std::vector<Vector3> discs;
        const LevelItemsDatabase* items = LevelController::instance ? LevelController::instance->itemsDatabase
                                                                    : nullptr;
        Registry<LevelItemBehaviour>::ForEachActive([&](LevelItemBehaviour* item) {
            if (item->type != ItemType::Obstacle) return;
            Transform* t = item->transformRef;
            if (t->position().y < -0.2f) return;
            const LevelItem* entry = items ? items->Find(item->item) : nullptr;
            float r = 0.5f;
            if (entry) {
                Level::ItemSave save(item->item, ItemType::Obstacle, t->position(), t->eulerAngles(), t->localScale(),
                                     false);
                r = FootprintRadius(save, entry->Template());
            }
            discs.push_back({t->position().x, t->position().z, 0.0f});
            discs.back().z = kHoleRadius + r;
        });
        Vector3 tp = target_->transformRef->position();
        float minZ = second ? LevelLayout::SecondStageZ : 0.0f;
        path_.clear();
        for (float margin : {clearanceMargin, 0.02f, 0.0f}) {
            std::vector<Vector3> grown = discs;
            for (Vector3& d : grown) d.z += margin;
            path_ = PlanPath({holePos.x, holePos.z}, {tp.x, tp.z}, minZ, grown);
            if (!path_.empty()) break;
        }
        if (path_.empty()) {
            skipped_.push_back(target_);
            target_ = nullptr;
            return;
        }
    }
    // Lead the hole along the path by a short distance so it follows the path closely.
    Vector2 h{holePos.x, holePos.z};
    Vector2 aim = path_.back();
    for (const Vector2& p : path_) {
        if ((p - h).magnitude() > 0.25f) {
            aim = p;
            break;
        }
    }
    // Drop the points already passed.
    while (path_.size() > 1 && (path_.front() - h).magnitude() < 0.15f) path_.erase(path_.begin());
    SteerToward({aim.x, 0.0f, aim.y});
}
