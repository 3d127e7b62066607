/*
 * Keeps the ground and sea meshes in step with the hole: it owns the meshes, chooses which to
 * rewrite and leaves the vertex work to the geometry namespaces. Awake must run first, since it
 * registers the instance that the static calls go through and allocates what they write to;
 * without an instance they do nothing. Ground rewrites read the hole's current position, so the
 * hole is moved before they are called. The sea runs separately, on a coroutine started at the end
 * of setup.
 */
#include "game/ground/GroundGenerator.h"

#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/physics/MeshCollider.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/RenderSystem.h"
#include "game/ground/BackSeaGeometry.h"
#include "game/ground/HoleWallMesh.h"

namespace {
constexpr int kFirst = 0, kSecond = 1, kStrip = 2, kSea = 3;
}  // namespace

void GroundGenerator::Awake() {
    instance = this;
    holeHalf = HOLE_DIAMETER * 0.5f;
    InitGroundMesh();
    IntitBackSea();
}

// A newer generator may have registered itself since, so the instance is cleared only if it is
// still this one.
void GroundGenerator::OnDestroy() {
    if (instance.get() == this) instance = nullptr;
}

Vector3 GroundGenerator::HolePosition() const { return holeTransform ? holeTransform->position() : Vector3{}; }

const std::shared_ptr<Mesh>& GroundGenerator::GetMesh(int index) const {
    static const std::shared_ptr<Mesh> none;
    return index >= 0 && index < 4 ? meshes_[index] : none;
}

void GroundGenerator::InitGroundMesh() {
    needRecalculateNormals = true;
    if (!holeMesh) holeMesh = std::make_shared<Mesh>(HoleWallMesh::Build());
    // The split comes before allocation because the ring lists set the mesh size: the default
    // 28-segment wall gives 56 wall, 32 ring and 16 grid vertices, 104 in all.
    quadrants = PlaygroundGeometry::SplitHoleRing(*holeMesh);
    for (int i : {kFirst, kSecond}) {
        meshes_[i] = std::make_shared<Mesh>();
        meshes_[i]->name = i == kFirst ? "FirstGround" : "SecondGround";
        PlaygroundGeometry::AllocatePlaygroundMesh(*meshes_[i], *holeMesh, quadrants);
    }
    meshes_[kStrip] = std::make_shared<Mesh>();
    meshes_[kStrip]->name = "ConnectingPath";
    if (firstGroundMeshFilter) firstGroundMeshFilter->SetSharedMesh(meshes_[kFirst]);
    if (secondGroundMeshFilter) secondGroundMeshFilter->SetSharedMesh(meshes_[kSecond]);
}

void GroundGenerator::InitPlayground() {
    GroundGenerator* g = instance.get();
    if (!g) return;
    if (g->holeTransform) g->holeTransform->SetPosition({PlaygroundCenter(), 0.0f, HOLE_INITIAL_OFFSET_Z});
    g->GeneratePlayground();
}

void GroundGenerator::GeneratePlayground() {
    // Each playground write clears this flag, so it is raised again before the next one.
    needRecalculateNormals = true;
    GenerateFirstPlayground(false);
    needRecalculateNormals = true;
    GenerateConnectingPath();
    needRecalculateNormals = true;
    // Passing true leaves the wall ranges untouched; on a fresh mesh they are all zero, so the
    // second playground shows no walls until a later refresh passes false.
    GenerateSecondPlayground(true);
    needRecalculateNormals = true;  // stays set for the next update
}

void GroundGenerator::UpdateGround() { UpdateGround(levelStateSource ? levelStateSource() : GameNotActive); }

void GroundGenerator::UpdateGround(int levelState) {
    GroundGenerator* g = instance.get();
    if (!g) return;
    switch (levelState) {
        case First: g->GenerateFirstPlayground(false); break;
        case Second: g->GenerateSecondPlayground(false); break;
        default:
            g->GenerateFirstPlayground(false);
            // The first playground's write has just cleared the shared flag; without this the
            // second would keep its old normals and bounds.
            g->needRecalculateNormals = true;
            g->GenerateSecondPlayground(false);
            break;
    }
}

void GroundGenerator::UpdateConnectingPath() {
    if (GroundGenerator* g = instance.get()) g->GenerateConnectingPath();
}

void GroundGenerator::RecalculateNormals() {
    if (GroundGenerator* g = instance.get()) g->needRecalculateNormals = true;
}

void GroundGenerator::GenerateFirstPlayground(bool initialGeneration) {
    GeneratePlaygroundPart(*meshes_[kFirst], 0.0f, initialGeneration);
    if (firstGroundMeshFilter) firstGroundMeshFilter->SetSharedMesh(meshes_[kFirst]);
    if (firstGroundMeshCollider) firstGroundMeshCollider->SetSharedMesh(meshes_[kFirst]);
}

void GroundGenerator::GenerateSecondPlayground(bool initialGeneration) {
    GeneratePlaygroundPart(*meshes_[kSecond], SECOND_PLAYGROUND_Z, initialGeneration);
    if (secondGroundMeshFilter) secondGroundMeshFilter->SetSharedMesh(meshes_[kSecond]);
    if (secondGroundMeshCollider) secondGroundMeshCollider->SetSharedMesh(meshes_[kSecond]);
}

// Both parts use the same hole position and differ only in zOffset. With the hole at z 0.6, the
// first part opens from 0.1 to 1.1, while in the second both edges clamp to 15.5 and the opening
// closes.
Mesh& GroundGenerator::GeneratePlaygroundPart(Mesh& mesh, float zOffset, bool initialGeneration) {
    PlaygroundPartParams p;
    p.holePosition = HolePosition();
    p.holeHalf = holeHalf;
    p.zOffset = zOffset;
    p.initialGeneration = initialGeneration;
    p.stopVerticalMeshGen = stopVerticalMeshGen;
    PlaygroundGeometry::WritePlaygroundPart(mesh, *holeMesh, quadrants, p, needRecalculateNormals);
    return mesh;
}

void GroundGenerator::GenerateConnectingPath() {
    // Rewritten in place rather than replaced: the strip's layout is the same on every call,
    // and renderers holding the mesh keep seeing the current one.
    PlaygroundGeometry::WriteConnectingPath(*meshes_[kStrip], HolePosition(), holeHalf);
    if (connectingPathMeshFilter) connectingPathMeshFilter->SetSharedMesh(meshes_[kStrip]);
    if (connectingPathMeshCollider) connectingPathMeshCollider->SetSharedMesh(meshes_[kStrip]);
}

// With 8 points per quadrant, triangles 0-6 give 5, 7-13 give 9, 14-20 give 10 and the rest 6; the
// index is not range-checked.
int GroundGenerator::GetGroundPointForAroundHoleTriange(int triangleIndex) const {
    return PlaygroundGeometry::GroundPointForAroundHoleTriangle(triangleIndex, quadrants);
}

void GroundGenerator::IntitBackSea() {
    meshes_[kSea] = std::make_shared<Mesh>(BackSeaGeometry::BuildLattice(backSeaSize, seaEdgeSize));
    // Copied before the animation starts, because later frames overwrite the mesh's vertices.
    initialVertsPos = meshes_[kSea]->vertices;
    seaPoints = BackSeaGeometry::SharePoints(*meshes_[kSea], initialVertsPos);
    if (backSeaMeshFilter) backSeaMeshFilter->SetSharedMesh(meshes_[kSea]);
    StartCoroutine(BackSeaAnimation());
}

Routine GroundGenerator::BackSeaAnimation() {
    float offset = 0.0f;
    while (true) {
        offset += seaAnimationSpeed * Time::deltaTime();
        if (RenderSystem::Current()) GenerateBackSea(offset);
        // Stays outside the condition so that the loop also yields on frames that are not drawn.
        co_await NextFrame{};
    }
}

// Noise is sampled at the points' last animated positions, so the result depends on the previous
// drawn frame as well as on the offset.
void GroundGenerator::GenerateBackSea(float offset) {
    BackSeaGeometry::AnimateFrame(*meshes_[kSea], seaPoints, offset, seaSmooth, seaSmoothScale);
}
