/*
 * Assembles the game scene in code: Build creates the objects in dependency order and hands the
 * components the pointers they work with, so what a controller refers to exists before the
 * controller does. The five materials and the shared meshes sit in a function-local static and
 * outlast a scene load, as the item pools' builders keep using them. Register ties Build to the
 * scene's build index and holds the content alive in its lambda, which matters because the
 * controllers get plain pointers into that content.
 */
#include "game/scene/GameScene.h"

#include <map>
#include <memory>
#include <string>
#include <utility>

#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneManager.h"
#include "engine/core/Transform.h"
#include "engine/kit/Kit.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/ConvexCollider.h"
#include "engine/physics/CylinderCollider.h"
#include "engine/physics/LayerMask.h"
#include "engine/physics/MeshCollider.h"
#include "engine/physics/Physics.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/SphereCollider.h"
#include "engine/render/Camera.h"
#include "engine/render/Light.h"
#include "engine/render/Material.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/ParticleBurst.h"
#include "game/camera/CameraAspectSetuper.h"
#include "game/camera/CameraController.h"
#include "game/camera/CameraShake.h"
#include "game/colors/ColorsController.h"
#include "game/flow/GameController.h"
#include "game/flow/LevelController.h"
#include "game/flow/TapToPlayButton.h"
#include "game/ground/GroundGenerator.h"
#include "game/ground/HoleWallMesh.h"
#include "game/hole/HoleBehabiour.h"
#include "game/hole/LevelItemBehaviour.h"
#include "game/hole/SwallowFeedback.h"
#include "game/input/TouchController.h"
#include "game/levels/ContentLoader.h"
#include "game/levels/LevelLayout.h"
#include "game/scene/ItemMeshes.h"
#include "game/ui/GameScreens.h"

namespace {

// Materials and meshes shared by every object of the scene and kept across scene loads (the
// pools' builders hold them).
struct SharedAssets {
    // One instance per role: renderers and ColorsController receive these same pointers, so a
    // colour change on the material shows on the objects that use it without visiting them.
    std::shared_ptr<Material> item = std::make_shared<Material>();
    std::shared_ptr<Material> obstacle = std::make_shared<Material>();
    std::shared_ptr<Material> ground = std::make_shared<Material>();
    std::shared_ptr<Material> borders = std::make_shared<Material>();
    std::shared_ptr<Material> backSea = std::make_shared<Material>();
    // A cube with edges of 1; BoxObject stretches it through the transform's scale, so boxes of
    // different sizes need no meshes of their own.
    std::shared_ptr<Mesh> unitBox = std::make_shared<Mesh>(ItemMeshes::Box({1, 1, 1}));
    // The hole's wall by (ring segments, depth) from the hole settings: built once per shape.
    std::map<std::pair<int, float>, std::shared_ptr<Mesh>> holeWalls;

    // Looks the wall up by shape. The map inserts an empty pointer for an unknown key, and the
    // reference to that slot lets the null test fill it in place, so a reloaded scene with the
    // same settings gets the same mesh back.
    std::shared_ptr<Mesh> HoleWall(const HoleSettings::WallMesh& wall) {
        std::shared_ptr<Mesh>& mesh = holeWalls[{wall.segments, wall.depth}];
        // Build takes a quarter of the segment count, by integer division: 64 segments pass 16. A
        // count that is not a multiple of four loses its remainder here.
        if (!mesh) mesh = std::make_shared<Mesh>(HoleWallMesh::Build(wall.segments / 4, wall.depth));
        return mesh;
    }
};

SharedAssets& Assets() {
    // Runs on the first call and names the materials before anyone can see them; later calls
    // return the same object by reference.
    static SharedAssets assets = [] {
        SharedAssets a;
        a.item->name = "Item";
        a.obstacle->name = "Obstacle";
        a.ground->name = "Ground";
        a.borders->name = "Borders";
        a.backSea->name = "BackSea";
        return a;
    }();
    return assets;
}

// Makes a new mesh on each call, so Build calls it once per template and shares the result among
// that pool's items. The size is baked into the vertices, which is why BuildItem sets no scale.
std::shared_ptr<Mesh> MeshFor(const ItemTemplate& t) {
    switch (t.mesh) {
        case ItemTemplate::MeshShape::Cube: return std::make_shared<Mesh>(ItemMeshes::Box(t.size));
        case ItemTemplate::MeshShape::Sphere: return std::make_shared<Mesh>(ItemMeshes::Sphere(t.size, t.segments));
        case ItemTemplate::MeshShape::Cylinder: return std::make_shared<Mesh>(ItemMeshes::Cylinder(t.size, t.segments));
        case ItemTemplate::MeshShape::Pyramid: return std::make_shared<Mesh>(ItemMeshes::Pyramid(t.size));
    }
    // Reached when the value matches none of the cases above: the item then gets an empty mesh
    // instead of a null pointer.
    return std::make_shared<Mesh>();
}

// Gives the item the physics shape its template names, which may differ from the drawn one. Sizes
// come from colliderSize, except in the convex case, which follows the drawn size.
void AddItemCollider(GameObject* go, const ItemTemplate& t) {
    Vector3 s = t.colliderSize;
    switch (t.collider) {
        case ItemTemplate::ColliderShape::Box: go->AddComponent<BoxCollider>()->SetSize(s); break;
        // Only x counts for a sphere, as its diameter: 0.8 gives a radius of 0.4. The cylinder
        // below reads x the same way and takes its height from y.
        case ItemTemplate::ColliderShape::Sphere: go->AddComponent<SphereCollider>()->SetRadius(s.x * 0.5f); break;
        case ItemTemplate::ColliderShape::Cylinder: {
            auto* c = go->AddComponent<CylinderCollider>();
            c->SetRadius(s.x * 0.5f);
            c->SetHeight(s.y);
            break;
        }
        case ItemTemplate::ColliderShape::Convex:
            // The last argument is the height at which ItemMeshes::Pyramid puts its base, so a
            // pyramid 2 units high passes -1. Keep the two in step, or the physics shape and the
            // drawn one drift apart.
            go->AddComponent<ConvexCollider>()->SetPoints(
                ConvexCollider::PyramidPoints(t.size.x, t.size.y, -t.size.y * 0.5f));
            break;
    }
}

// One pooled item object of template `t` (inactive until the pool hands it out).
GameObject* BuildItem(const ItemTemplate& t, Level::Item shape, const std::shared_ptr<Mesh>& mesh) {
    SharedAssets& a = Assets();
    GameObject* go = GameObject::Create(t.name);
    go->SetLayer(LayerMask::NameToLayer("Absorbing"));
    go->AddComponent<MeshFilter>(mesh);
    auto* renderer = go->AddComponent<MeshRenderer>(a.item);
    AddItemCollider(go, t);
    auto* body = go->AddComponent<Rigidbody>();
    body->SetMass(t.mass);
    // Starts kinematic, so gravity and contacts do not move the item until this flag is cleared.
    body->SetIsKinematic(true);
    body->SetAngularDrag(0.5f);
    auto* item = go->AddComponent<LevelItemBehaviour>();
    item->item = shape;
    // The item is handed its own components and both shared materials here, so the pool's objects
    // come out complete and need no lookup when they are reused.
    item->meshRenderer = renderer;
    item->rigidbodyRef = body;
    item->itemMaterial = a.item;
    item->obstacleMaterial = a.obstacle;
    return go;
}

// Makes a box from the shared unit cube: a size of {2, 1, 4} becomes the scale. The collider is
// given no size of its own, so its extent follows from its default and that same scale.
GameObject* BoxObject(const std::string& name, Vector3 center, Vector3 size, const std::shared_ptr<Material>& material,
                      GameObject* parent, bool collider) {
    GameObject* go = GameObject::Create(name, parent);
    // A world position, set after parenting, so `center` does not depend on where the parent
    // stands.
    go->transform()->SetPosition(center);
    go->transform()->SetLocalScale(size);
    go->AddComponent<MeshFilter>(Assets().unitBox);
    go->AddComponent<MeshRenderer>(material);
    if (collider) go->AddComponent<BoxCollider>();
    return go;
}

}  // namespace

namespace GameScene {

void SetupPhysics(const GameContent& content) {
    Physics::SetGravity(content.hole.gravity);
    HoleBehabiour::SetupLayers();
}

void Build(Scene& /*scene*/, GameContent& content) {
    // Comes before any object is created, so the hole layer's rules are in force when the first
    // collider appears.
    SetupPhysics(content);
    // The pools registered further down belong to the kit, so its driver is made ready first.
    Kit::EnsureDriver();
    SharedAssets& a = Assets();

    // ---- camera rig (moved by CameraController) with the shaking camera as its child ----
    GameObject* rig = GameObject::Create("CameraRig");
    // The 60 degree downward tilt belongs to the rig; the camera below it keeps a neutral local
    // pose, which leaves that pose free for the shake.
    rig->transform()->SetEulerAngles({60.0f, 0.0f, 0.0f});
    GameObject* cameraGo = GameObject::Create("Main Camera", rig);
    cameraGo->SetTag("MainCamera");
    auto* camera = cameraGo->AddComponent<Camera>();
    camera->fieldOfView = 50.0f;
    camera->backgroundColor = Color{0.55f, 0.78f, 0.95f, 1.0f};
    auto* shake = cameraGo->AddComponent<CameraShake>();
    shake->magnitude = content.camera.shake.magnitude;
    shake->roughness = content.camera.shake.roughness;
    shake->fadeInDuration = content.camera.shake.fadeInDuration;
    shake->fadeOutDuration = content.camera.shake.fadeOutDuration;
    shake->positionInfluence = content.camera.shake.positionInfluence;
    shake->rotationInfluence = content.camera.shake.rotationInfluence;
    auto* aspect = rig->AddComponent<CameraAspectSetuper>();
    aspect->cameraRef = camera;
    // The component has a row type of its own, so the rows are converted one by one, in the order
    // of the settings.
    for (const auto& row : content.camera.aspectRatiosSettings) {
        aspect->aspectRatiosSettings.push_back({row.ratioLabel, row.aspectRatio, row.cameraOffset});
    }
    auto* cameraController = rig->AddComponent<CameraController>();
    cameraController->movingSpeed = content.camera.movingSpeed;
    // Both helpers are passed as pointers, so they have to be added before this point.
    cameraController->cameraShake = shake;
    cameraController->aspectSetuper = aspect;

    GameObject* lightGo = GameObject::Create("Directional Light");
    // Low enough for shadows a player reads beside each item (up and to the left on screen);
    // straight-on ground gets the preset's colour as written.
    lightGo->transform()->SetEulerAngles({40.0f, -40.0f, 0.0f});
    lightGo->AddComponent<Light>()->intensity = 1.0f;

    // ---- hole: trigger volume around the opening ----
    GameObject* holeGo = GameObject::Create("Hole");
    // The same layer that SetupPhysics configured above; on another one the hole's collision rules
    // would not apply to this object.
    holeGo->SetLayer(HoleBehabiour::kHoleLayer);
    holeGo->transform()->SetPosition(LevelLayout::HoleStart);
    auto* trigger = holeGo->AddComponent<CylinderCollider>();
    // A trigger reports overlaps without pushing, so items can enter the volume instead of bumping
    // against it.
    trigger->SetIsTrigger(true);
    trigger->SetRadius(content.hole.triggerRadius);
    trigger->SetHeight(content.hole.triggerHeight);
    // Shifted along y alone, which keeps the volume centred on the opening while its height range
    // can be tuned.
    trigger->SetCenter({0.0f, content.hole.triggerCenterY, 0.0f});
    GameObject* aroundHole = GameObject::Create("AroundHoleMesh", holeGo);
    // One wall mesh for what is drawn at the hole and for the openings the ground generator cuts.
    const std::shared_ptr<Mesh> holeWall = a.HoleWall(content.hole.wallMesh);
    aroundHole->AddComponent<MeshFilter>(holeWall);
    aroundHole->AddComponent<MeshRenderer>(a.borders);
    // Built switched off. The hole gets a direct pointer to it below, so it can be reached while
    // inactive.
    aroundHole->SetActive(false);
    auto* hole = holeGo->AddComponent<HoleBehabiour>();
    hole->absorbForce = content.hole.absorbForce;
    hole->sqrHoleRadius = content.hole.sqrHoleRadius;
    hole->aroundHoleMeshObject = aroundHole;
    GameObject* burstGo = GameObject::Create("SwallowBurst");  // at the origin: its shards are in world space
    holeGo->AddComponent<SwallowFeedback>()->burst = burstGo->AddComponent<ParticleBurst>();

    // ---- ground: both playgrounds, the strip and the back sea ----
    GameObject* groundRoot = GameObject::Create("Ground");
    // Creates one ground object and returns two components through references to the caller's
    // pointers. No mesh is set on either; GroundGenerator receives both, so what is drawn and what
    // is collided with can be filled together.
    auto groundPart = [&](const char* name, MeshFilter*& filter, MeshCollider*& collider) {
        GameObject* go = GameObject::Create(name, groundRoot);
        filter = go->AddComponent<MeshFilter>();
        go->AddComponent<MeshRenderer>(a.ground);
        collider = go->AddComponent<MeshCollider>();
    };
    MeshFilter* firstFilter = nullptr;
    MeshFilter* secondFilter = nullptr;
    MeshFilter* stripFilter = nullptr;
    MeshCollider* firstCollider = nullptr;
    MeshCollider* secondCollider = nullptr;
    MeshCollider* stripCollider = nullptr;
    groundPart("FirstGround", firstFilter, firstCollider);
    groundPart("SecondGround", secondFilter, secondCollider);
    groundPart("ConnectingPath", stripFilter, stripCollider);
    GameObject* seaGo = GameObject::Create("BackSea", groundRoot);
    // Unlike the three ground parts, the sea gets a filter and a renderer but no collider: it is
    // there to be seen, not touched.
    seaGo->transform()->SetPosition(content.sea.position);
    auto* seaFilter = seaGo->AddComponent<MeshFilter>();
    // The sea lies far below and beyond the shadowed area: shadows there would end at its edge.
    auto* seaRenderer = seaGo->AddComponent<MeshRenderer>(a.backSea);
    seaRenderer->castShadows = false;
    seaRenderer->receiveShadows = false;
    auto* generator = groundRoot->AddComponent<GroundGenerator>();
    generator->firstGroundMeshFilter = firstFilter;
    generator->firstGroundMeshCollider = firstCollider;
    generator->secondGroundMeshFilter = secondFilter;
    generator->secondGroundMeshCollider = secondCollider;
    generator->connectingPathMeshFilter = stripFilter;
    generator->connectingPathMeshCollider = stripCollider;
    generator->backSeaMeshFilter = seaFilter;
    generator->holeTransform = holeGo->transform();
    generator->holeMesh = holeWall;
    // The sea's values are copied, so changing the content later does not reach a generator that
    // already exists.
    generator->backSeaSize = content.sea.backSeaSize;
    generator->seaEdgeSize = content.sea.seaEdgeSize;
    generator->seaSmooth = content.sea.seaSmooth;
    generator->seaSmoothScale = content.sea.seaSmoothScale;
    generator->seaAnimationSpeed = content.sea.seaAnimationSpeed;

    // ---- borders, gates, path-sphere group ----
    GameObject* bordersRoot = GameObject::Create("Borders");
    int n = 0;
    for (const auto& box : content.scene.borders) {
        // The counter gives the objects distinct names, Border0, Border1 and so on, in the order
        // of the content. The positions are world centres.
        BoxObject("Border" + std::to_string(n++), box.position, box.size, a.borders, bordersRoot, true);
    }
    GameObject* gates = GameObject::Create("Gates");
    gates->transform()->SetPosition(content.scene.gates.position);
    // Placed at the world origin for the moment; the next line gives it its real place relative to
    // the gates.
    GameObject* gatesBox = BoxObject("GatesBox", {}, content.scene.gates.size, a.borders, gates, true);
    // Lifts the box by half its height so that its foot, not its middle, rests at the gates'
    // position: a height of 3 gives 1.5. Whoever moves the gates can then use a ground point, and
    // the box follows as a child.
    gatesBox->transform()->SetLocalPosition({0.0f, content.scene.gates.size.y * 0.5f, 0.0f});
    GameObject* pathSpheres = GameObject::Create("PathSpheres");
    // These objects carry places and a scale but no mesh. LevelController is given the group as
    // its template, and the children are local to it, so moving the group keeps their pattern.
    pathSpheres->transform()->SetPosition(content.scene.pathSpheres.position);
    for (std::size_t i = 0; i < content.scene.pathSpheres.children.size(); ++i) {
        GameObject* child = GameObject::Create("PathSphere" + std::to_string(i), pathSpheres);
        child->transform()->SetLocalPosition(content.scene.pathSpheres.children[i]);
        child->transform()->SetLocalScale(content.scene.pathSpheres.childScale);
    }

    // ---- item pools: one per template, registered under the template's name ----
    for (const LevelItem& entry : content.items.Items()) {
        // Taken by value because the pool keeps the builder below beyond this loop, when `entry`
        // is gone.
        const ItemTemplate t = entry.Template();
        const Level::Item shape = entry.PartType();
        // Made once, outside the builder, so a prewarmed pool of 20 items shares one mesh rather
        // than holding 20.
        std::shared_ptr<Mesh> mesh = MeshFor(t);
        // The template's name is the key under which the pool is found, so templates need
        // different names. The builder owns its copies of the template and mesh.
        Kit::Pools().Register(
            t.name, [t, shape, mesh] { return BuildItem(t, shape, mesh); }, content.scene.poolPrewarm);
    }

    // ---- the start menu's full-screen press area (before the controllers, so a press starts
    // steering in the same frame) ----
    GameObject* tapArea = GameObject::Create("TapToPlay");
    tapArea->AddComponent<TapToPlayButton>();

    // ---- controllers ----
    GameObject* controllers = GameObject::Create("GameControllers");
    auto* colors = controllers->AddComponent<ColorsController>();
    colors->presetsList = content.colors;
    // These are the very material objects given to the renderers above, so ColorsController needs
    // no list of objects.
    colors->itemMaterial = a.item;
    colors->obstacleMaterial = a.obstacle;
    colors->groundMaterial = a.ground;
    colors->bordersMaterial = a.borders;
    colors->backSeaMaterial = a.backSea;
    auto* touch = controllers->AddComponent<TouchController>();
    touch->touchSens = content.game.touchSens;
    auto* levels = controllers->AddComponent<LevelController>();
    // Addresses, not copies: the content has to stay alive and in place for as long as this
    // controller exists. The same goes for the settings handed to GameController below.
    levels->itemsDatabase = &content.items;
    levels->levelsDatabase = &content.levels;
    // The rig and not the camera, so that placing the view for a level does not disturb the
    // camera's local pose.
    levels->cameraTransform = rig->transform();
    levels->gatesTransform = gates->transform();
    levels->pathSpheresTemplate = pathSpheres->transform();
    // Constructing this controller makes it the current GameFlow, so the screens built afterwards
    // already have a flow to answer their calls.
    auto* game = controllers->AddComponent<GameController>();
    game->audioSettings = &content.audio;
    game->gameSettings = &content.game;

    // ---- the in-game screens (menu, progress bars, level-complete and game-over panels) ----
    BuildGameScreens();
}

// Nothing is built here; the stored lambda runs when the scene is loaded. It captures the shared
// pointer by value, so the content lives at least as long as the registration.
void Register(std::shared_ptr<GameContent> content, std::function<void(Scene&)> afterBuild) {
    SceneManager::RegisterScene(kBuildIndex, kName, [content, afterBuild](Scene& scene) {
        Build(scene, *content);
        // Runs last, when the controllers and screens exist, so additions can refer to them. An
        // empty function is skipped, since calling it would throw.
        if (afterBuild) afterBuild(scene);
    });
}

}  // namespace GameScene
