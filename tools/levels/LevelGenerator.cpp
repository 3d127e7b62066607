/*
 * Generates levels from a seed. GenerateLevels gives each attempt its own Rng, plans two stages as
 * lists of Spots in stage-local coordinates, lets EmitStage turn them into sized, rounded items in
 * level coordinates, and has Prune remove items that CheckLevel objects to; an attempt that ends
 * too sparse or equal to an earlier level is tried again with another seed. The first four levels
 * use fixed plans instead. One Rng is passed through the steps of an attempt, so adding, removing
 * or moving a draw changes what follows it.
 */
#include "tools/levels/LevelGenerator.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <random>
#include <stdexcept>
#include <string_view>

#include <fmt/format.h>

#include "engine/math/Mathf.h"
#include "game/levels/LevelLayout.h"

namespace {

using Item = Level::Item;

// mt19937's sequence is fixed by the standard; the mapping to floats and ranges is ours.
class Rng {
public:
    explicit Rng(std::uint32_t seed) : engine_(seed) {}
    // The division gives a value from 0 to just under 1, but narrowing to float can round it up to
    // 1, so hi itself can come out.
    float Uniform(float lo, float hi) { return lo + (hi - lo) * static_cast<float>(engine_() / 4294967296.0); }
    // hiExclusive must exceed lo, since equal bounds would mean a remainder by zero. Int(0, 4)
    // gives 0 to 3.
    int Int(int lo, int hiExclusive) {
        return lo + static_cast<int>(engine_() % static_cast<std::uint32_t>(hiExclusive - lo));
    }
    bool Chance(float p) { return Uniform(0.0f, 1.0f) < p; }

private:
    std::mt19937 engine_;
};

// A place in stage-local coordinates (x across, z from the stage's near edge).
struct Spot {
    // Formations fill these by position as {x, z, group, bottom, footprint}, so the field order
    // cannot change without them.
    float x = 0;
    float z = 0;
    int group = 0;            // row, ring or stack: shape modes may follow it
    float bottom = 0;         // height of the item's bottom (stacks)
    float footprint = 0.66f;  // largest footprint diameter that fits the formation's spacing
    bool stacked = false;     // keep square to the axes and exactly the stack's size
    float cubeSize = 0;       // stacked cubes: edge length
    bool turned = false;      // obstacles: turned at random about y (scattered ones)
};

// The file keeps three decimals; the checks must see the values the file will hold.
float Q(float v) { return std::round(v * 1000.0f) / 1000.0f; }
Vector3 Q(Vector3 v) { return {Q(v.x), Q(v.y), Q(v.z)}; }

constexpr float AreaMinX = 0.8f, AreaMaxX = 4.7f, AreaMinZ = 2.0f, AreaMaxZ = 8.7f;
constexpr float Cx = LevelLayout::PlaygroundCenterX;

bool InArea(const Spot& s) { return s.x >= AreaMinX && s.x <= AreaMaxX && s.z >= AreaMinZ && s.z <= AreaMaxZ; }

// Formations may overshoot: what falls outside is dropped rather than squeezed in, so a plan named
// grid 7x9 can hold fewer items.
std::vector<Spot> Keep(std::vector<Spot> spots) {
    std::erase_if(spots, [](const Spot& s) { return !InArea(s); });
    return spots;
}

// ---------------------------------------------------------------------------------------------
// Formations of normal items

std::vector<Spot> Grid(int cols, int rows, float pitch, float zc) {
    std::vector<Spot> out;
    // Centres the grid: three columns at pitch 0.7 stand at Cx - 0.7, Cx and Cx + 0.7. The
    // footprint is 0.05 below the pitch, which leaves a gap between neighbours.
    float x0 = Cx - pitch * (cols - 1) * 0.5f;
    float z0 = zc - pitch * (rows - 1) * 0.5f;
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < cols; ++c) out.push_back({x0 + c * pitch, z0 + r * pitch, r, 0, pitch - 0.05f});
    return Keep(out);
}

std::vector<Spot> Rings(int rings, float zc, float pitch) {
    std::vector<Spot> out;
    out.push_back({Cx, zc, 0, 0, pitch - 0.05f});
    for (int k = 1; k <= rings; ++k) {
        float radius = pitch * static_cast<float>(k) * 1.1f;
        // Ring k has a circumference of about 6.91 * k pitches, so rounding down gives 6, 13 and
        // 20 items for the first three rings and never puts neighbours closer than a pitch along
        // the arc.
        int count = std::max(6, static_cast<int>(std::floor(2.0f * Mathf::PI * radius / pitch)));
        float phase = 0.5f * static_cast<float>(k);
        for (int i = 0; i < count; ++i) {
            float a = phase + 2.0f * Mathf::PI * static_cast<float>(i) / static_cast<float>(count);
            out.push_back({Cx + radius * std::cos(a), zc + radius * std::sin(a), k, 0, pitch - 0.05f});
        }
    }
    return Keep(out);
}

std::vector<Spot> Spiral(float zc, float pitch, float maxRadius, float turnDirection) {
    std::vector<Spot> out;
    float b = pitch * 1.05f / (2.0f * Mathf::PI);  // radius gained per radian: one pitch per turn
    // Starts 0.6 of a turn out, at a radius of 1.05 * 0.6 = 0.63 pitch, and so leaves out the
    // crowded centre.
    float theta = 2.0f * Mathf::PI * 0.6f;
    int n = 0;
    while (b * theta < maxRadius) {
        float r = b * theta;
        out.push_back({Cx + r * std::cos(turnDirection * theta), zc + r * std::sin(turnDirection * theta), n++ / 6, 0,
                       pitch - 0.05f});
        // An angle of pitch / r covers one pitch of arc: at r = 2 pitches the step is half a
        // radian. The max holds the step to one radian near the centre, where pitch / r would grow
        // too large.
        theta += pitch / std::max(r, pitch);
    }
    return Keep(out);
}

// Seven rows of five cells for each character. Letter returns no spots for a character that is not
// here, so any added to Letters in GenerateLevels needs a glyph too.
constexpr std::array<std::pair<char, std::array<std::string_view, 7>>, 16> Glyphs{{
    {'S', {".###.", "#...#", "#....", ".###.", "....#", "#...#", ".###."}},
    {'I', {"#####", "..#..", "..#..", "..#..", "..#..", "..#..", "#####"}},
    {'N', {"#...#", "##..#", "#.#.#", "#.#.#", "#..##", "#...#", "#...#"}},
    {'K', {"#...#", "#..#.", "#.#..", "##...", "#.#..", "#..#.", "#...#"}},
    {'H', {"#...#", "#...#", "#...#", "#####", "#...#", "#...#", "#...#"}},
    {'O', {".###.", "#...#", "#...#", "#...#", "#...#", "#...#", ".###."}},
    {'L', {"#....", "#....", "#....", "#....", "#....", "#....", "#####"}},
    {'E', {"#####", "#....", "#....", "####.", "#....", "#....", "#####"}},
    {'A', {".###.", "#...#", "#...#", "#####", "#...#", "#...#", "#...#"}},
    {'T', {"#####", "..#..", "..#..", "..#..", "..#..", "..#..", "..#.."}},
    {'X', {"#...#", "#...#", ".#.#.", "..#..", ".#.#.", "#...#", "#...#"}},
    {'Z', {"#####", "....#", "...#.", "..#..", ".#...", "#....", "#####"}},
    {'V', {"#...#", "#...#", "#...#", "#...#", ".#.#.", ".#.#.", "..#.."}},
    {'U', {"#...#", "#...#", "#...#", "#...#", "#...#", "#...#", ".###."}},
    {'M', {"#...#", "##.##", "#.#.#", "#.#.#", "#...#", "#...#", "#...#"}},
    {'W', {"#...#", "#...#", "#...#", "#.#.#", "#.#.#", "##.##", "#...#"}},
}};

std::vector<Spot> Letter(char c, float pitch, float zc) {
    std::vector<Spot> out;
    for (const auto& [ch, rows] : Glyphs) {
        if (ch != c) continue;
        for (int r = 0; r < 7; ++r)
            for (int col = 0; col < 5; ++col)
                if (rows[static_cast<std::size_t>(r)][static_cast<std::size_t>(col)] == '#')
                    // Row 0 is the top of the glyph, the far side seen from the camera.
                    out.push_back({Cx + (col - 2) * pitch, zc + (3 - r) * pitch, r, 0, pitch - 0.05f});
    }
    return Keep(out);
}

// Square pyramids of cubes: layers base x base, base-1, ... 1, each resting on the one below.
std::vector<Spot> PyramidStacks(const std::vector<std::pair<float, float>>& centres, int base, float cube) {
    std::vector<Spot> out;
    float pitch = cube + 0.01f;
    int group = 0;
    for (auto [cx, cz] : centres) {
        // With base 3 the layers hold 9, 4 and 1 cubes. One cube fewer per side moves x0 and z0 in
        // by half a pitch, so each upper cube rests over the meeting point of four lower ones.
        for (int layer = 0; layer < base; ++layer) {
            int n = base - layer;
            float x0 = cx - pitch * (n - 1) * 0.5f, z0 = cz - pitch * (n - 1) * 0.5f;
            for (int i = 0; i < n; ++i)
                for (int j = 0; j < n; ++j) {
                    Spot s{x0 + i * pitch, z0 + j * pitch, group, cube * static_cast<float>(layer), cube * 1.414f};
                    // Makes EmitStage use cubeSize, a cube and no turn; another shape or size
                    // would leave the layers floating or overlapping.
                    s.stacked = true;
                    s.cubeSize = cube;
                    out.push_back(s);
                }
        }
        ++group;
    }
    return Keep(out);
}

std::vector<Spot> Lines(int kind, int count, float pitch) {
    std::vector<Spot> out;
    for (int l = 0; l < count; ++l) {
        // A single line goes in the middle, and the test also avoids dividing by zero. Three lines
        // get t = 0, 0.5 and 1.
        float t = count == 1 ? 0.5f : static_cast<float>(l) / static_cast<float>(count - 1);
        // u runs from 0 to 1 over the area, so a step of pitch / 6 is 3.9 / 6 = 0.65 pitch across
        // but 6.7 / 6 = 1.12 pitches along. Straight rows therefore lose every second sample below
        // and end up with items 1.3 pitches apart.
        for (float u = 0.0f; u <= 1.0001f; u += pitch / 6.0f) {
            Spot s;
            s.group = l;
            s.footprint = pitch - 0.05f;
            if (kind == 0) {  // across the playground
                s.x = AreaMinX + u * (AreaMaxX - AreaMinX);
                s.z = AreaMinZ + 0.4f + t * (AreaMaxZ - AreaMinZ - 0.8f);
            } else if (kind == 1) {  // along it
                s.x = AreaMinX + 0.3f + t * (AreaMaxX - AreaMinX - 0.6f);
                s.z = AreaMinZ + u * (AreaMaxZ - AreaMinZ);
            } else {  // zigzag rows
                // Two full waves of 0.5 to either side. The outer rows are inset by only 0.4, so
                // their outermost points can leave the area and are then dropped by Keep.
                s.z = AreaMinZ + 0.4f + t * (AreaMaxZ - AreaMinZ - 0.8f) + 0.5f * std::sin(u * 4.0f * Mathf::PI);
                s.x = AreaMinX + u * (AreaMaxX - AreaMinX);
            }
            out.push_back(s);
        }
    }
    // Thin out points closer than a pitch (the sampling above is dense along curves).
    std::vector<Spot> thin;
    for (const Spot& s : out) {
        bool close = false;
        for (const Spot& t : thin) close |= std::hypot(s.x - t.x, s.z - t.z) < pitch;
        if (!close) thin.push_back(s);
    }
    return Keep(thin);
}

std::vector<Spot> Clusters(Rng& rng, int count, int perCluster, float pitch) {
    std::vector<Spot> out;
    for (int k = 0; k < count; ++k) {
        float cx = rng.Uniform(AreaMinX + 0.5f, AreaMaxX - 0.5f), cz = rng.Uniform(AreaMinZ + 0.5f, AreaMaxZ - 0.5f);
        // Hexagonal packing around the centre, nearest first.
        int placed = 0;
        // Four rings hold at most 1 + 6 + 12 + 18 = 37 spots. PlanFormation asks for up to 11,
        // which fills the centre and the first ring and puts 4 on the second.
        for (int ring = 0; placed < perCluster && ring < 4; ++ring) {
            int n = ring == 0 ? 1 : 6 * ring;
            for (int i = 0; i < n && placed < perCluster; ++i, ++placed) {
                float a = 2.0f * Mathf::PI * static_cast<float>(i) / static_cast<float>(n);
                float r = pitch * static_cast<float>(ring);
                out.push_back({cx + r * std::cos(a), cz + r * std::sin(a), k, 0, pitch - 0.05f});
            }
        }
    }
    // Random centres can make clusters overlap, so later spots give way to earlier ones. The 0.01
    // slack is needed because neighbours on the first ring lie exactly one pitch apart and
    // rounding could otherwise drop some.
    std::vector<Spot> thin;
    for (const Spot& s : out) {
        bool close = false;
        for (const Spot& t : thin) close |= std::hypot(s.x - t.x, s.z - t.z) < pitch - 0.01f;
        if (!close) thin.push_back(s);
    }
    return Keep(thin);
}

std::vector<Spot> Diamond(int half, float pitch, float zc) {
    std::vector<Spot> out;
    for (int r = -half; r <= half; ++r) {
        // half = 2 gives rows of 1, 3, 5, 3 and 1 spots. Rows stand 0.87 pitch apart, the smaller
        // spacing, so the footprint is taken from it.
        int n = half - std::abs(r);
        for (int c = -n; c <= n; ++c)
            out.push_back({Cx + c * pitch, zc + r * pitch * 0.87f, std::abs(r), 0, pitch * 0.87f - 0.05f});
    }
    return Keep(out);
}

// ---------------------------------------------------------------------------------------------
// Obstacle patterns (stage-local spots)

std::vector<Spot> Mines(Rng& rng, int count) {
    std::vector<Spot> out;
    // The cap on tries ends the search when no free place is found, so fewer than count can come
    // back. The 1.7 distance is kept among mines only, not to a wall or to normal items.
    for (int tries = 0; static_cast<int>(out.size()) < count && tries < 400; ++tries) {
        Spot s{rng.Uniform(0.5f, 5.0f), rng.Uniform(2.2f, 8.9f)};
        s.turned = true;
        bool close = false;
        for (const Spot& t : out) close |= std::hypot(s.x - t.x, s.z - t.z) < 1.7f;
        if (!close) out.push_back(s);
    }
    return out;
}

// A row across the playground with gaps the hole fits through.
std::vector<Spot> Wall(Rng& rng, float z, int gaps) {
    // A lone gap may lie anywhere from 1.2 to 4.3, which also avoids dividing by gaps - 1 = 0; two
    // gaps lie near 0.9 and 4.6.
    std::vector<float> gapCentres;
    for (int g = 0; g < gaps; ++g)
        gapCentres.push_back(gaps == 1 ? rng.Uniform(1.2f, 4.3f)
                                       : 0.9f + (4.6f - 0.9f) * static_cast<float>(g) / static_cast<float>(gaps - 1) +
                                             rng.Uniform(-0.2f, 0.2f));
    std::vector<Spot> out;
    // Ten places, 0.35 to 4.85. A gap centred at 2.75 removes 1.85, 2.35, 2.85 and 3.35 and leaves
    // six obstacles.
    for (float x = 0.35f; x <= 5.16f; x += 0.5f) {
        bool inGap = false;
        for (float c : gapCentres) inGap |= std::fabs(x - c) < 1.0f;
        if (!inGap) out.push_back({x, z});
    }
    return out;
}

// A ring of obstacles around a small cluster of normal items, open toward the near edge.
void Guarded(Rng& rng, float cx, float cz, std::vector<Spot>& obstacles, std::vector<Spot>& normals) {
    constexpr int Positions = 18;
    constexpr float Radius = 1.35f;
    // Straight at the near edge is -90 degrees; with no random turn the opening takes 6 of the 18
    // places and leaves 12.
    float openAngle = -0.5f * Mathf::PI + rng.Uniform(-0.6f, 0.6f);
    for (int i = 0; i < Positions; ++i) {
        float a = 2.0f * Mathf::PI * static_cast<float>(i) / Positions;
        // remainder folds the difference into -pi to pi, so angles on either side of the wrap
        // compare correctly: 340 degrees against an opening at -90 differs by 430, folded to 70,
        // and that obstacle stays.
        float diff = std::fabs(std::remainder(a - openAngle, 2.0f * Mathf::PI));
        if (diff < 1.05f) continue;  // the opening, about 120 degrees wide
        obstacles.push_back({cx + Radius * std::cos(a), cz + Radius * std::sin(a)});
    }
    for (int i = 0; i < 4; ++i) {
        float a = 2.0f * Mathf::PI * static_cast<float>(i) / 4.0f + 0.4f;
        normals.push_back({cx + 0.3f * std::cos(a), cz + 0.3f * std::sin(a), 99, 0, 0.38f});
    }
    normals.push_back({cx, cz, 99, 0, 0.3f});
}

// ---------------------------------------------------------------------------------------------
// Items

float HalfHeightOf(Item item, Vector3 scale) {
    (void)item;
    return 0.5f * scale.y;  // every template is a unit box around its centre
}

// A normal item of `item` whose footprint is at most `footprint` (and at most the content limit).
Vector3 NormalScale(Item item, Rng& rng, float footprint) {
    float f = std::min(footprint, 0.66f);
    switch (item) {
        case Item::Cube: {
            // The footprint of a square base is its diagonal, so the edge is limited to about
            // footprint / sqrt(2) and the cube fits however it is turned: a footprint of 0.57
            // allows an edge of about 0.403.
            float s = std::min(rng.Uniform(0.32f, 0.44f), f / 1.4143f);
            return {s, s, s};
        }
        case Item::Sphere: {
            float d = std::min(rng.Uniform(0.36f, 0.58f), f);
            return {d, d, d};
        }
        case Item::Cylinder: {
            float d = std::min(rng.Uniform(0.32f, 0.48f), f);
            return {d, rng.Uniform(0.35f, 0.7f), d};
        }
        case Item::Piramide: {
            float b = std::min(rng.Uniform(0.36f, 0.46f), f / 1.4143f);
            return {b, rng.Uniform(0.35f, 0.6f), b};
        }
    }
    return {0.4f, 0.4f, 0.4f};
}

Vector3 ObstacleScale(Item item, Rng& rng) {
    switch (item) {
        case Item::Cube: {
            float s = rng.Uniform(0.28f, 0.34f);
            return {s, s, s};
        }
        case Item::Sphere: {
            float d = rng.Uniform(0.34f, 0.42f);
            return {d, d, d};
        }
        case Item::Cylinder: {
            float d = rng.Uniform(0.3f, 0.38f);
            return {d, rng.Uniform(0.5f, 0.8f), d};
        }
        case Item::Piramide: {
            float b = rng.Uniform(0.3f, 0.34f);
            return {b, rng.Uniform(0.45f, 0.6f), b};
        }
    }
    return {0.3f, 0.3f, 0.3f};
}

Item RandomShape(Rng& rng) { return static_cast<Item>(rng.Int(0, Level::ItemShapeCount)); }

// ---------------------------------------------------------------------------------------------
// Levels

struct StagePlan {
    // MakeTutorial fills these fields by position, so their order matters.
    std::string name;
    std::vector<Spot> normals;
    std::vector<Spot> obstacles;
    int shapeMode = 0;  // 0 one shape, 1 alternate, 2 random, 3 by group
    Item mainShape = Item::Cube;
    Item obstacleShape = Item::Cube;
    bool tidy = true;  // square to the axes (formations) rather than turned at random
};

StagePlan PlanFormation(int formation, float d, Rng& rng, std::string_view letters, int letterIndex) {
    StagePlan plan;
    // The spacing shrinks as d grows from 0 to 1: about 0.70 falls to 0.64, each give or take
    // 0.02.
    float pitch = 0.7f - 0.06f * d + rng.Uniform(-0.02f, 0.02f);
    switch (formation) {
        case 0: {
            int cols = 3 + static_cast<int>(std::lround(d * 3.0f)) + rng.Int(0, 2);
            int rows = 3 + static_cast<int>(std::lround(d * 5.0f)) + rng.Int(0, 2);
            plan.normals = Grid(cols, rows, pitch, rng.Uniform(4.8f, 5.8f));
            plan.name = fmt::format("grid {}x{}", cols, rows);
            break;
        }
        case 1: {
            int rings = d < 0.15f ? 1 : (d < 0.6f ? 2 : 3);
            plan.normals = Rings(rings, rng.Uniform(5.0f, 5.6f), pitch);
            plan.name = fmt::format("{} rings", rings);
            break;
        }
        case 2: {
            plan.normals = Spiral(rng.Uniform(5.0f, 5.6f), pitch, 1.3f + 0.8f * d, rng.Chance(0.5f) ? 1.0f : -1.0f);
            plan.name = "spiral";
            break;
        }
        case 3: {
            char c = letters[static_cast<std::size_t>(letterIndex) % letters.size()];
            plan.normals = Letter(c, std::max(pitch, 0.62f), rng.Uniform(5.0f, 5.6f));
            plan.name = fmt::format("letter {}", c);
            break;
        }
        case 4: {
            int base = d < 0.4f ? 2 : 3;
            float cube = base == 2 ? 0.4f : 0.32f;
            std::vector<std::pair<float, float>> centres;
            int stacks = 2 + static_cast<int>(std::lround(d * 2.0f));
            // Stacks alternate between x = 1.6 and 3.9 while z rises by 1.5 each: d = 1 puts four
            // at z = 3, 4.5, 6 and 7.5.
            for (int i = 0; i < stacks; ++i)
                centres.push_back({i % 2 == 0 ? 1.6f : 3.9f, 3.0f + 1.5f * static_cast<float>(i)});
            plan.normals = PyramidStacks(centres, base, cube);
            plan.name = fmt::format("{} cube pyramids", stacks);
            break;
        }
        case 5: {
            int kind = rng.Int(0, 3);
            int count = 2 + static_cast<int>(std::lround(d * 3.0f));
            plan.normals = Lines(kind, count, pitch);
            plan.name = std::array<const char*, 3>{"rows", "columns", "zigzags"}[static_cast<std::size_t>(kind)];
            break;
        }
        case 6: {
            int count = 2 + static_cast<int>(std::lround(d * 3.0f));
            plan.normals = Clusters(rng, count, 5 + static_cast<int>(std::lround(d * 6.0f)), pitch);
            plan.name = fmt::format("{} clusters", count);
            plan.tidy = false;
            break;
        }
        default: {
            int half = 2 + static_cast<int>(std::lround(d * 3.0f));
            plan.normals = Diamond(half, pitch + 0.05f, rng.Uniform(5.0f, 5.6f));
            plan.name = "diamond";
            break;
        }
    }
    plan.shapeMode = rng.Int(0, 4);
    plan.mainShape = RandomShape(rng);
    plan.obstacleShape = RandomShape(rng);
    return plan;
}

// Runs between PlanFormation and EmitStage: it adds to the name and, for guarded clusters, appends
// normal items as well as obstacles.
void AddObstacles(StagePlan& plan, int pattern, float d, Rng& rng) {
    switch (pattern) {
        case 0: break;
        case 1: {
            int count = 1 + static_cast<int>(std::lround(d * 6.0f));
            plan.obstacles = Mines(rng, count);
            plan.name += fmt::format(" + {} mines", count);
            break;
        }
        case 2: {
            int gaps = d < 0.5f ? 2 : 1;
            plan.obstacles = Wall(rng, rng.Uniform(3.6f, 6.2f), gaps);
            plan.name += gaps == 1 ? " + wall with a gap" : " + wall with gaps";
            break;
        }
        case 3: {
            int count = d < 0.6f ? 1 : 2;
            for (int i = 0; i < count; ++i)
                Guarded(rng, count == 1 ? rng.Uniform(1.9f, 3.6f) : (i == 0 ? 1.7f : 3.8f), rng.Uniform(4.6f, 7.2f),
                        plan.obstacles, plan.normals);
            plan.name += count == 1 ? " + guarded cluster" : " + guarded clusters";
            break;
        }
        default: {
            plan.obstacles = Wall(rng, rng.Uniform(5.2f, 6.4f), 1);
            auto mines = Mines(rng, 1 + static_cast<int>(std::lround(d * 3.0f)));
            plan.obstacles.insert(plan.obstacles.end(), mines.begin(), mines.end());
            plan.name += " + wall and mines";
            break;
        }
    }
}

void EmitStage(const StagePlan& plan, float zOffset, Rng& rng, std::vector<Level::ItemSave>& out) {
    for (const Spot& o : plan.obstacles) {
        Item item = plan.obstacleShape;
        Vector3 scale = ObstacleScale(item, rng);
        float yaw = std::round(rng.Uniform(0.0f, 90.0f));
        Vector3 rotation{0, item == Item::Sphere || !o.turned ? 0.0f : yaw, 0};
        // Rounded before the half height is taken, so the centre sits at half the height the file
        // will hold and the bottom at y = 0, to within the last decimal.
        scale = Q(scale);
        out.emplace_back(item, ItemType::Obstacle, Q(Vector3{o.x, HalfHeightOf(item, scale), o.z + zOffset}), rotation,
                         scale, false);
    }
    std::array<Item, 4> groupShapes{RandomShape(rng), RandomShape(rng), RandomShape(rng), RandomShape(rng)};
    for (std::size_t i = 0; i < plan.normals.size(); ++i) {
        const Spot& s = plan.normals[i];
        Item item = Item::Cube;
        Vector3 scale;
        if (s.stacked) {
            scale = {s.cubeSize, s.cubeSize, s.cubeSize};
        } else {
            switch (plan.shapeMode) {
                case 0: item = plan.mainShape; break;
                case 1:
                    // Every other item takes the next shape, wrapping round: a main shape numbered
                    // 3 alternates with (3 + 1) % 4 = 0.
                    item = static_cast<Item>((static_cast<int>(plan.mainShape) + static_cast<int>(i % 2)) % 4);
                    break;
                case 2: item = RandomShape(rng); break;
                default: item = groupShapes[static_cast<std::size_t>(s.group) % groupShapes.size()]; break;
            }
            scale = NormalScale(item, rng, s.footprint);
        }
        float yaw = 0.0f;
        if (!s.stacked && item != Item::Sphere && !plan.tidy) yaw = std::round(rng.Uniform(0.0f, 90.0f));
        scale = Q(scale);
        // A third-layer cube of 0.32 has its bottom at 0.64 and so its centre at 0.64 + 0.16 =
        // 0.8.
        out.emplace_back(item, ItemType::Normal,
                         Q(Vector3{s.x, Q(s.bottom) + HalfHeightOf(item, scale), s.z + zOffset}), Vector3{0, yaw, 0},
                         scale, false);
    }
}

// Drops the items CheckLevel objects to until the level passes (or only level-wide problems
// remain). Returns false when the level still fails.
bool Prune(Level& level, const LevelItemsDatabase& items, const LevelRules& rules) {
    // Several rounds, because CheckLevel lists a limited number of problems at a time and dropping
    // items can change what the next check finds.
    for (int round = 0; round < 20; ++round) {
        LevelCheck check = CheckLevel(level, items, rules);
        if (check.Ok()) return true;
        std::vector<bool> drop(level.Items().size(), false);
        bool any = false;
        for (const auto& p : check.problems)
            if (p.itemIndex >= 0) drop[static_cast<std::size_t>(p.itemIndex)] = any = true;
        // No listed problem names an item, so there is nothing to drop and another round would
        // check the same level again.
        if (!any) return false;
        std::vector<Level::ItemSave> kept;
        for (std::size_t i = 0; i < drop.size(); ++i)
            if (!drop[i]) kept.push_back(level.Items()[i]);
        level.Items() = std::move(kept);
    }
    return CheckLevel(level, items, rules).Ok();
}

struct Tutorial {
    const char* name;
    std::vector<Spot> first;
    std::vector<Spot> second;
    std::vector<Spot> firstObstacles;
    std::vector<Spot> secondObstacles;
    Item firstShape;
    Item secondShape;
};

Level MakeTutorial(int number, Rng& rng) {
    // Building all four plans draws nothing from rng, so only the one chosen affects the sequence.
    // Retries therefore keep the planned positions and shapes and change just the sizes.
    std::vector<Tutorial> tutorials;
    auto line = [](int n, float z0, float pitch) {
        std::vector<Spot> spots;
        for (int i = 0; i < n; ++i) spots.push_back({Cx, z0 + pitch * static_cast<float>(i), 0, 0, 0.6f});
        return spots;
    };
    tutorials.push_back(
        {"01 tutorial: first bites", line(5, 2.4f, 1.0f), Grid(2, 3, 0.9f, 4.5f), {}, {}, Item::Cube, Item::Sphere});
    tutorials.push_back(
        {"02 tutorial: round up", Rings(1, 5.0f, 0.8f), Grid(3, 3, 0.85f, 5.0f), {}, {}, Item::Sphere, Item::Cube});
    tutorials.push_back({"03 tutorial: steer around",
                         Diamond(2, 0.8f, 5.2f),
                         Lines(0, 2, 0.8f),
                         {},
                         {},
                         Item::Cylinder,
                         Item::Piramide});
    tutorials.push_back({"04 tutorial: mind the red ones",
                         Grid(3, 3, 0.8f, 5.0f),
                         Rings(1, 5.5f, 0.8f),
                         {{0.7f, 6.5f}, {4.8f, 6.5f}},
                         {{0.8f, 3.0f}, {4.7f, 8.0f}},
                         Item::Cube,
                         Item::Cylinder});
    const Tutorial& t = tutorials[static_cast<std::size_t>(number - 1)];
    StagePlan first{t.name, t.first, t.firstObstacles, 0, t.firstShape, Item::Cube, true};
    StagePlan second{t.name, t.second, t.secondObstacles, 0, t.secondShape, Item::Sphere, true};
    std::vector<Level::ItemSave> saves;
    EmitStage(first, 0.0f, rng, saves);
    EmitStage(second, LevelLayout::SecondStageZ, rng, saves);
    return Level(t.name, std::move(saves));
}

}  // namespace

LevelsDatabase GenerateLevels(const LevelItemsDatabase& items, const LevelGeneratorOptions& options) {
    constexpr std::string_view Letters = "SINKHOLEATXZVUMW";
    std::vector<Level> levels;
    for (int number = 1; number <= options.levelCount; ++number) {
        bool made = false;
        std::string lastFailure;
        for (int attempt = 0; attempt < 40 && !made; ++attempt) {
            // On attempt 0 the last term is 0. Both multipliers are odd, so two level numbers, or
            // two attempts, never give the same product in 32 bits, and changing just one of them
            // changes the seed.
            Rng rng(options.seed ^ (static_cast<std::uint32_t>(number) * 0x9E3779B9u) ^
                    (static_cast<std::uint32_t>(attempt) * 0x85EBCA6Bu));
            Level level;
            int minimum = 3;
            if (number <= 4) {
                level = MakeTutorial(number, rng);
            } else {
                // d runs from 0 at level 5 to 1 at the last: with 48 levels, level 26 gets 21 / 43
                // = 0.49. The max avoids dividing by zero when there are five levels.
                float d = static_cast<float>(number - 5) / std::max(1.0f, static_cast<float>(options.levelCount - 5));
                // 5 shares no factor with 8, so eight levels in a row get eight different first
                // formations, and the second is 3 further on and so never the same: level 5 gets 1
                // and 4.
                int f1 = (number * 5) % 8, f2 = (number * 5 + 3) % 8;
                // The letter index matters just to formation 3, which the first stage has at
                // levels 7, 15, 23 and so on, and the second at 8, 16, 24. Level 7 takes index 0,
                // 'S', and level 8 index 3, 'K'.
                StagePlan first = PlanFormation(f1, d, rng, Letters, number / 8 * 2);
                StagePlan second = PlanFormation(f2, d, rng, Letters, number / 8 * 2 + 1);
                // Obstacle patterns: mines only while the player learns, then every kind in turn.
                int p1 = number < 9 ? 1 : 1 + (number * 3) % 4;
                // From level 9 on pattern 0 no longer occurs and the two stages differ, their
                // patterns being 2 apart: level 9 gets 4 and 2, level 10 gets 3 and 1.
                int p2 = number < 9 ? (number % 2 == 0 ? 0 : 1) : 1 + (number * 3 + 2) % 4;
                AddObstacles(first, p1, d, rng);
                AddObstacles(second, p2, d, rng);
                std::vector<Level::ItemSave> saves;
                EmitStage(first, 0.0f, rng, saves);
                EmitStage(second, LevelLayout::SecondStageZ, rng, saves);
                level = Level(fmt::format("{:02} {} / {}", number, first.name, second.name), std::move(saves));
                minimum = 5 + static_cast<int>(d * 8.0f);
            }
            if (!Prune(level, items, options.rules)) {
                LevelCheck failed = CheckLevel(level, items, options.rules);
                lastFailure = failed.problems.empty() ? "" : failed.problems.front().message;
                continue;
            }
            LevelCheck check = CheckLevel(level, items, options.rules);
            if (check.stage1Normals < minimum || check.stage2Normals < minimum) {
                lastFailure = fmt::format("{} ({} and {} normal items left, {} needed)", level.EditorName(),
                                          check.stage1Normals, check.stage2Normals, minimum);
                continue;
            }
            if (number <= 4 && (check.stage1Normals < 4 || check.stage2Normals < 4)) continue;
            bool duplicate = false;
            // Compares the items alone, so a different name does not make a level new.
            for (const Level& other : levels) duplicate |= other.Items() == level.Items();
            if (duplicate) continue;
            // Called before the move below, after which level may no longer have a name to report.
            if (options.progress) options.progress(number, level.EditorName());
            levels.push_back(std::move(level));
            made = true;
        }
        // One number without a valid layout fails the whole call, so a caller never gets a list
        // with a level left out.
        if (!made)
            throw std::runtime_error(
                fmt::format("level {}: no valid layout after 40 attempts; last: {}", number, lastFailure));
    }
    return LevelsDatabase(std::move(levels));
}
