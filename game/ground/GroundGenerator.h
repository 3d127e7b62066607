#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "engine/core/Behaviour.h"
#include "engine/core/Ref.h"
#include "engine/core/Routine.h"
#include "engine/math/Vector2.h"
#include "engine/math/Vector3.h"
#include "engine/mesh/Mesh.h"
#include "game/ground/BackSeaGeometry.h"
#include "game/ground/PlaygroundGeometry.h"

class MeshCollider;
class MeshFilter;
class Transform;

// Rebuilds the ground around the hole: each playground is one mesh (rendered and used as the
// mesh collider) whose vertices are rewritten in place when the hole moves, with a real opening,
// a fan rim rounding it into the hole's circle and the hole's walls; a small strip covers the
// connecting path with an opening where the hole is. Also owns the animated back sea.
// The geometry itself lives in PlaygroundGeometry / BackSeaGeometry. One per scene; main thread.
//
// Scene values (set before Awake, e.g. by the scene builder): the mesh slots, `holeTransform`,
// `holeMesh` (a procedural wall from HoleWallMesh when left empty) and the sea values.
// The meshes are also reachable through GetMesh() for whoever binds renderers later.
class GroundGenerator final : public Behaviour {
public:
    static constexpr float PLAYGROUND_WIDTH = ::PLAYGROUND_WIDTH;
    static constexpr float PLAYGROUND_HEIGHT = ::PLAYGROUND_HEIGHT;
    static constexpr float GROUNDS_OFFSET = ::GROUNDS_OFFSET;
    static constexpr float HOLE_INITIAL_OFFSET_Z = ::HOLE_INITIAL_OFFSET_Z;
    static constexpr float HOLE_DIAMETER = ::HOLE_DIAMETER;

    // Run state as GameController's LevelState numbers it (32-bit values).
    enum RunState : int { First = 0, Second = 1, Changing = 2, GameNotActive = 3 };

    inline static Ref<GroundGenerator> instance;

    // ---- back sea (lattice points across x and along z; edge in world units) ----
    Vector2 backSeaSize{10, 30};
    float seaEdgeSize = 1.5f;
    float seaSmooth = 0.35f;          // noise frequency (world coordinates are multiplied by it)
    float seaSmoothScale = 0.4f;      // wave height, world units
    float seaAnimationSpeed = 0.25f;  // noise offset growth per second

    // True while the hole's walls are collapsed out of both playground meshes (the forward phase
    // of the stage transfer).
    inline static bool stopVerticalMeshGen = false;
    // Where UpdateGround() reads the run state; GameController sets it to its CurrentState.
    // Unset, the state counts as GameNotActive (both playgrounds are refreshed).
    inline static std::function<int()> levelStateSource;

    // Kept across frames: set by the scene builder to objects of this scene (or of this object),
    // which are destroyed only together with it.
    MeshFilter* firstGroundMeshFilter = nullptr;
    MeshCollider* firstGroundMeshCollider = nullptr;
    MeshFilter* secondGroundMeshFilter = nullptr;
    MeshCollider* secondGroundMeshCollider = nullptr;
    MeshFilter* connectingPathMeshFilter = nullptr;
    MeshCollider* connectingPathMeshCollider = nullptr;
    MeshFilter* backSeaMeshFilter = nullptr;
    // The hole's wall in its own coordinates: top ring at y = 0, radius 0.5, walls below.
    std::shared_ptr<Mesh> holeMesh;
    Transform* holeTransform = nullptr;
    // The wall's top ring by quadrant (bottomLeftVerts, bottomRightVerts, topRightVerts, topLeftVerts).
    HoleRingQuadrants quadrants;
    std::vector<Vector3> initialVertsPos;    // flat rest position of every sea vertex
    BackSeaGeometry::SheetPoints seaPoints;  // the sea's distinct lattice points, animated each frame
    bool needRecalculateNormals = true;
    float holeHalf = 0.5f;

    static float PlaygroundCenter() { return PLAYGROUND_WIDTH * 0.5f; }

    void Awake() override;
    void OnDestroy() override;

    // Moves the hole to its start point (2.75, 0, 0.6) and rebuilds everything.
    static void InitPlayground();
    // Refresh after a hole move, by run state: First -> first playground, Second -> second,
    // otherwise both.
    static void UpdateGround();
    static void UpdateGround(int levelState);
    static void UpdateConnectingPath();
    // The next playground write recalculates normals and bounds.
    static void RecalculateNormals();

    void GeneratePlayground();
    void GenerateFirstPlayground(bool initialGeneration);
    void GenerateSecondPlayground(bool initialGeneration);
    Mesh& GeneratePlaygroundPart(Mesh& mesh, float zOffset, bool initialGeneration);
    void GenerateConnectingPath();
    int GetGroundPointForAroundHoleTriange(int triangleIndex) const;

    void InitGroundMesh();
    void IntitBackSea();
    // Advances the sea's offset every frame; the vertices move only in frames that are drawn
    // (a headless run skips them, and a drawn frame picks the animation up at the current offset).
    Routine BackSeaAnimation();
    void GenerateBackSea(float offset);

    // 0 first playground, 1 second playground, 2 connecting strip, 3 back sea.
    const std::shared_ptr<Mesh>& GetMesh(int index) const;

private:
    Vector3 HolePosition() const;

    std::shared_ptr<Mesh> meshes_[4];
};
