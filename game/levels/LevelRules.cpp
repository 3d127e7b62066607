/*
 * Measures placed items and tests a level against the content rules. CheckLevel first turns each
 * item into a Placed record, split by stage into normals and obstacles, and the later passes build
 * on those lists and the counts taken with them. An item without a template or in the connecting
 * strip is dropped in the first pass and reaches no later one. Reachability is a flood fill on a
 * grid built per stage. Problems gather in the order found and are sorted by item at the end.
 */
#include "game/levels/LevelRules.h"

#include <algorithm>
#include <cmath>
#include <deque>

#include <fmt/format.h>

#include "game/levels/LevelLayout.h"

namespace {

// Folds whole turns away and accepts both ends of the circle: 720 gives 0 and -359.995 gives
// 359.995, so both count as upright.
bool NearZeroDegrees(float angle) {
    float r = std::fmod(std::fabs(angle), 360.0f);
    return r < 0.01f || r > 359.99f;
}

bool IsTilted(const Level::ItemSave& save) {
    return !NearZeroDegrees(save.Rotation().x) || !NearZeroDegrees(save.Rotation().z);
}

Vector3 ScaledSize(const Level::ItemSave& save, const ItemTemplate& t) {
    Vector3 s = Vector3::Scale(t.size, save.Scale());
    return {std::fabs(s.x), std::fabs(s.y), std::fabs(s.z)};
}

// What the checks need of one item. `index` is its place in Level::Items(), kept because these
// records are copied and sorted; `position` is taken as the item's centre.
struct Placed {
    int index;
    Vector3 position;
    float radius;
    float halfHeight;
    // Half extents in x and z when the footprint is an axis-aligned rectangle (upright cubes and
    // pyramids turned by a multiple of 90 degrees), else 0 and the circle `radius` is used.
    float halfX = 0;
    float halfZ = 0;
};

// Leaves the half extents at 0 for tilted or round items and for turns off the quarter steps, so
// ApartXZ falls back to the circle.
void SetBox(Placed& placed, const Level::ItemSave& save, const ItemTemplate& t) {
    if (IsTilted(save)) return;
    if (t.mesh != ItemTemplate::MeshShape::Cube && t.mesh != ItemTemplate::MeshShape::Pyramid) return;
    float turns = save.Rotation().y / 90.0f;
    if (std::fabs(turns - std::round(turns)) > 1e-4f) return;
    Vector3 s = ScaledSize(save, t);
    // A quarter turn swaps x and z: 90 or 270 degrees give 1 or 3, an odd count. Testing != 0 also
    // catches -90, whose remainder is -1.
    bool swapped = static_cast<long long>(std::llround(turns)) % 2 != 0;
    placed.halfX = 0.5f * (swapped ? s.z : s.x);
    placed.halfZ = 0.5f * (swapped ? s.x : s.z);
}

bool ApartXZ(const Placed& u, const Placed& v, float tolerance) {
    // Rectangles are apart once they clear each other on one axis. Two cubes of side 0.4 set side
    // by side, 0.4 between centres, pass here (0.4 >= 0.39), while their circles of radius 0.283
    // would need about 0.556.
    if (u.halfX > 0 && v.halfX > 0)
        return std::fabs(u.position.x - v.position.x) >= u.halfX + v.halfX - tolerance ||
               std::fabs(u.position.z - v.position.z) >= u.halfZ + v.halfZ - tolerance;
    return std::hypot(u.position.x - v.position.x, u.position.z - v.position.z) >= u.radius + v.radius - tolerance;
}

float DistanceXZ(Vector3 a, Vector3 b) { return std::hypot(a.x - b.x, a.z - b.z); }

// Distance in x-z from p to the segment x = cx, z in [z0, z1].
float DistanceToSegmentXZ(Vector3 p, float cx, float z0, float z1) {
    float z = std::clamp(p.z, z0, z1);
    return std::hypot(p.x - cx, p.z - z);
}

// Reachability of the hole's centre over one stage. Cells cover the steering bounds; a cell is
// free when every point of it keeps the clearance from every obstacle.
class ReachGrid {
public:
    ReachGrid(float zOffset, const std::vector<Placed>& obstacles, const LevelRules& rules)
        : zOffset_(zOffset), cell_(rules.cellSize) {
        // Rounded, since float division can land just under a whole number and truncation would
        // lose a column. The default 0.05 cell gives 90 columns and 170 rows.
        nx_ = std::max(1, static_cast<int>(std::lround((LevelLayout::HoleMaxX - LevelLayout::HoleMinX) / cell_)));
        nz_ = std::max(1, static_cast<int>(std::lround((LevelLayout::HoleMaxZ - LevelLayout::HoleMinZ) / cell_)));
        free_.assign(static_cast<std::size_t>(nx_ * nz_), 1);
        reached_.assign(free_.size(), 0);
        // The test looks at the cell's centre only, so half the diagonal is added to cover its
        // corners. With 0.05 cells and an obstacle of radius 0.3, a centre is blocked within 0.5 +
        // 0.3 + 0.02 + 0.035 = 0.855.
        float halfDiagonal = cell_ * std::sqrt(2.0f) * 0.5f;
        for (int iz = 0; iz < nz_; ++iz)
            for (int ix = 0; ix < nx_; ++ix) {
                Vector3 c = Centre(ix, iz);
                for (const Placed& o : obstacles)
                    if (DistanceXZ(c, o.position) <
                        LevelLayout::HoleRadius + o.radius + rules.pathClearance + halfDiagonal) {
                        free_[Index(ix, iz)] = 0;
                        break;
                    }
            }
    }

    // Breadth-first fill from the cell of `start`. If that cell is blocked nothing is marked, and
    // Reached is then false for every point.
    void FloodFrom(Vector3 start) {
        auto [sx, sz] = CellOf(start);
        if (!free_[Index(sx, sz)]) return;
        std::deque<std::pair<int, int>> open{{sx, sz}};
        reached_[Index(sx, sz)] = 1;
        while (!open.empty()) {
            auto [x, z] = open.front();
            open.pop_front();
            // Sides only: a step crosses a shared edge, so the path cannot squeeze through the
            // corner between two blocked cells.
            const int dx[4] = {1, -1, 0, 0};
            const int dz[4] = {0, 0, 1, -1};
            for (int k = 0; k < 4; ++k) {
                int x2 = x + dx[k], z2 = z + dz[k];
                if (x2 < 0 || z2 < 0 || x2 >= nx_ || z2 >= nz_) continue;
                std::size_t i = Index(x2, z2);
                if (!free_[i] || reached_[i]) continue;
                reached_[i] = 1;
                open.emplace_back(x2, z2);
            }
        }
    }

    bool Reached(Vector3 p) const {
        auto [x, z] = CellOf(p);
        return reached_[Index(x, z)] != 0;
    }

private:
    std::size_t Index(int x, int z) const { return static_cast<std::size_t>(z * nx_ + x); }
    Vector3 Centre(int ix, int iz) const {
        return {LevelLayout::HoleMinX + (static_cast<float>(ix) + 0.5f) * cell_, 0.0f,
                zOffset_ + LevelLayout::HoleMinZ + (static_cast<float>(iz) + 0.5f) * cell_};
    }
    // Points outside the bounds land in the nearest border cell, so Index stays in range. With the
    // default cell x = 5.0 gives column 90, clamped to 89.
    std::pair<int, int> CellOf(Vector3 p) const {
        int x = static_cast<int>(std::floor((p.x - LevelLayout::HoleMinX) / cell_));
        int z = static_cast<int>(std::floor((p.z - zOffset_ - LevelLayout::HoleMinZ) / cell_));
        return {std::clamp(x, 0, nx_ - 1), std::clamp(z, 0, nz_ - 1)};
    }

    float zOffset_;
    float cell_;
    int nx_ = 1;
    int nz_ = 1;
    std::vector<char> free_;
    std::vector<char> reached_;
};

}  // namespace

// Tilted items use half the space diagonal, which holds the item however it is turned. Upright
// round shapes use half the wider side, and boxes half the footprint diagonal: 0.4 by 0.3 gives
// 0.25.
float FootprintRadius(const Level::ItemSave& save, const ItemTemplate& itemTemplate) {
    Vector3 s = ScaledSize(save, itemTemplate);
    if (IsTilted(save)) return 0.5f * s.magnitude();
    switch (itemTemplate.mesh) {
        case ItemTemplate::MeshShape::Sphere:
        case ItemTemplate::MeshShape::Cylinder: return 0.5f * std::max(s.x, s.z);
        case ItemTemplate::MeshShape::Cube:
        case ItemTemplate::MeshShape::Pyramid: break;
    }
    return 0.5f * std::hypot(s.x, s.z);
}

float HalfHeight(const Level::ItemSave& save, const ItemTemplate& itemTemplate) {
    Vector3 s = ScaledSize(save, itemTemplate);
    return IsTilted(save) ? 0.5f * s.magnitude() : 0.5f * s.y;
}

// An item may collect several problems, and one that breaks a size or edge rule still joins the
// lists and counts, so later passes test it as well.
LevelCheck CheckLevel(const Level& level, const LevelItemsDatabase& items, const LevelRules& rules) {
    using namespace LevelLayout;
    LevelCheck check;
    // A level of thousands of overlapping items has millions of problems: only the first are kept.
    auto problem = [&check, &rules](int index, std::string message) {
        // The cap limits only the stored messages; Ok and ProblemCount also read moreProblems.
        if (check.problems.size() < rules.maxProblems) check.problems.push_back({index, std::move(message)});
        else ++check.moreProblems;
    };

    // Indexed by stage; slot 0 stays empty because strip items leave the loop first.
    std::vector<Placed> normals[3];
    std::vector<Placed> obstacles[3];
    const auto& saves = level.Items();
    for (std::size_t n = 0; n < saves.size(); ++n) {
        const Level::ItemSave& save = saves[n];
        int i = static_cast<int>(n);
        const LevelItem* entry = items.Find(save.Item());
        if (!entry) {
            problem(i, fmt::format("shape {} has no entry in the item database", ItemName(save.Item())));
            continue;
        }
        Placed placed{i, save.Position(), FootprintRadius(save, entry->Template()),
                      HalfHeight(save, entry->Template())};
        SetBox(placed, save, entry->Template());
        Vector3 p = placed.position;
        bool obstacle = save.Type() == ItemType::Obstacle;
        if (2.0f * placed.radius > rules.maxFootprint + 1e-4f)
            problem(i, fmt::format("footprint {:.2f} is wider than {:.2f}", 2.0f * placed.radius, rules.maxFootprint));
        int stage = StageOfZ(p.z);
        if (stage == 0) {
            ++check.stripItems;
            problem(i, fmt::format("z {:.2f} lies in the connecting strip (9.5 .. 15.5)", p.z));
            continue;
        }
        float localZ = p.z - (stage == 2 ? SecondStageZ : 0.0f);
        float m = rules.edgeMargin + placed.radius;
        if (p.x < m || p.x > PlaygroundWidth - m || localZ < m || localZ > PlaygroundDepth - m)
            problem(i, fmt::format("footprint at ({:.2f}, {:.2f}) is closer than {:.2f} to the playground edge", p.x,
                                   p.z, rules.edgeMargin));
        // The edge margin can be met where the hole cannot go: a normal item of radius 0.2 at x
        // 0.4 clears the edge, but steering stops the hole's centre at 0.5. Obstacles need no
        // reaching.
        if (!obstacle && (p.x < HoleMinX || p.x > HoleMaxX || localZ < HoleMinZ || localZ > HoleMaxZ))
            problem(i, fmt::format("normal item at ({:.2f}, {:.2f}) is outside the hole's reach", p.x, p.z));
        if (p.y - placed.halfHeight < -0.01f)
            problem(i, fmt::format("bottom at y {:.2f} is below the ground", p.y - placed.halfHeight));
        if (p.y + placed.halfHeight > rules.maxTopY)
            problem(i, fmt::format("top at y {:.2f} is above {:.2f}", p.y + placed.halfHeight, rules.maxTopY));
        (obstacle ? obstacles : normals)[stage].push_back(placed);
        if (stage == 1) ++(obstacle ? check.stage1Obstacles : check.stage1Normals);
        else ++(obstacle ? check.stage2Obstacles : check.stage2Normals);
    }

    // Interpenetrating items (touching is fine: stacks rest on each other).
    for (int stage = 1; stage <= 2; ++stage) {
        std::vector<Placed> all = normals[stage];
        all.insert(all.end(), obstacles[stage].begin(), obstacles[stage].end());
        // Sorting by index makes the later item of a pair carry the problem and name the earlier
        // one.
        std::sort(all.begin(), all.end(), [](const Placed& a, const Placed& b) { return a.index < b.index; });
        for (std::size_t a = 0; a < all.size(); ++a)
            for (std::size_t b = a + 1; b < all.size(); ++b) {
                const Placed& u = all[a];
                const Placed& v = all[b];
                bool apartXZ = ApartXZ(u, v, rules.overlapTolerance);
                bool apartY = std::fabs(u.position.y - v.position.y) >=
                              u.halfHeight + v.halfHeight - rules.overlapTolerance;
                if (apartXZ || apartY) continue;
                if (check.problems.size() >= rules.maxProblems) ++check.moreProblems;  // not even formatted
                else problem(v.index, fmt::format("overlaps item {}", u.index));
            }
    }

    if (check.stage1Normals < rules.minNormalPerStage)
        problem(-1, fmt::format("stage 1 has {} normal items, needs {}", check.stage1Normals, rules.minNormalPerStage));
    if (check.stage2Normals < rules.minNormalPerStage)
        problem(-1, fmt::format("stage 2 has {} normal items, needs {}", check.stage2Normals, rules.minNormalPerStage));

    const Vector3 starts[3] = {{}, HoleStart, SecondStageHoleStart};
    for (int stage = 1; stage <= 2; ++stage) {
        for (const Placed& o : obstacles[stage])
            if (DistanceXZ(o.position, starts[stage]) < HoleRadius + o.radius + rules.startClearance)
                problem(o.index, fmt::format("obstacle is too close to the hole's start point of stage {}", stage));
        // Tested with the hole centred on the item: an obstacle of radius 0.2 must be at least 0.5
        // + 0.2 + 0.1 = 0.8 away. The first obstacle too close ends the search, so an item is
        // reported once here.
        for (const Placed& item : normals[stage])
            for (const Placed& o : obstacles[stage])
                if (DistanceXZ(item.position, o.position) < HoleRadius + o.radius + rules.obstacleClearance) {
                    problem(item.index, fmt::format("a hole over it would touch obstacle {}", o.index));
                    break;
                }
    }
    // The transfer runs the hole along x 2.75 up to the second start point while stage-2 items
    // are live: anything it touches there would fall uncounted.
    for (const auto* list : {&normals[2], &obstacles[2]})
        for (const Placed& item : *list)
            if (DistanceToSegmentXZ(item.position, PlaygroundCenterX, PlaygroundDepth, SecondStageHoleStart.z) <
                HoleRadius + item.radius + rules.corridorClearance)
                problem(item.index, "lies on the path of the stage transfer");

    for (int stage = 1; stage <= 2; ++stage) {
        // Each stage has its own grid, and only its obstacles block cells; normal items do not
        // stop the fill.
        ReachGrid grid(stage == 2 ? SecondStageZ : 0.0f, obstacles[stage], rules);
        grid.FloodFrom(starts[stage]);
        for (const Placed& item : normals[stage])
            if (!grid.Reached(item.position))
                problem(item.index, "cannot be reached from the start without touching an obstacle");
    }

    // Level-wide problems (-1) come first; a stable sort keeps the order of finding within one
    // item.
    std::stable_sort(
        check.problems.begin(), check.problems.end(),
        [](const LevelCheck::Problem& a, const LevelCheck::Problem& b) { return a.itemIndex < b.itemIndex; });
    return check;
}

// Compares each pair once, so three identical levels give three messages. Levels without items are
// skipped, or they would all match each other.
std::vector<std::string> FindDuplicateLevels(const std::vector<Level>& levels) {
    std::vector<std::string> found;
    for (std::size_t a = 0; a < levels.size(); ++a)
        for (std::size_t b = a + 1; b < levels.size(); ++b)
            if (!levels[a].Items().empty() && levels[a].Items() == levels[b].Items())
                found.push_back(fmt::format("level {} and level {} have the same items", a + 1, b + 1));
    return found;
}
