#pragma once

#include <string>
#include <vector>

#include "engine/math/Vector2.h"
#include "engine/math/Vector3.h"

// The settings assets of the game scene, as plain records. Each is read from one file of
// assets/settings/ by the loaders in ContentLoader.h; a field that is missing or invalid keeps the
// default written here (and is reported). Field names are those of the editor assets.

// assets/settings/game.json
struct GameSettings {
    float reviveCountDownTime = 5.0f;       // seconds the game-over panel offers the revive
    float interstitialShowingDelay = 1.0f;  // seconds; kept with the asset, not read by the game
    float touchSens = 1.0f;                 // drag sensitivity of the steering
};

// assets/settings/audio.json. Clip names are keys of the sound player (engine/kit/SoundPlayer.h).
struct AudioSettings {
    struct Sounds {
        std::string itemAbsorbedAudioClip = "item_absorbed";
        std::string gameOverAudioClip = "game_over";
        std::string gameWinAudioClip = "game_win";
        float soundCooldown = 0.08f;  // seconds between two absorb sounds
    };
    struct Vibrations {
        int shortVibration = 20;          // milliseconds, 0 = none
        int longVibration = 300;          // milliseconds, 0 = none
        float vibrationCooldown = 0.15f;  // seconds between two short vibrations
    };
    Sounds sounds;
    Vibrations vibrations;
};

// assets/settings/hole.json
struct HoleSettings {
    float absorbForce = 10.0f;
    float sqrHoleRadius = 0.25f;  // squared world units (radius 0.5)
    // Trigger volume: an upright cylinder around the opening. centerY is the height of its
    // centre above the ground; it reaches down into the hole so falling items stay pulled.
    float triggerRadius = 0.5f;
    float triggerHeight = 3.0f;
    float triggerCenterY = 0.5f;
    Vector3 gravity{0.0f, -9.81f, 0.0f};  // metres per second squared
    // The hole's wall mesh (drawn at the hole, and the ring the ground's openings are cut to): a
    // ring of `segments` vertices (a multiple of 4, so the four axis points exist) at y = 0 with
    // the hole's radius 0.5, walls going down to y = -depth.
    struct WallMesh {
        int segments = 28;
        float depth = 1.5f;
    };
    WallMesh wallMesh;
};

// assets/settings/camera.json
struct CameraSettings {
    // One row of the aspect table (CameraAspectSetuper::AspectRatioSettings).
    struct AspectRatioRow {
        std::string ratioLabel = "new ratio";
        float aspectRatio = 0.0f;  // screen width / height
        Vector3 cameraOffset;      // camera world position over the first playground
    };
    struct Shake {
        float magnitude = 2.0f;
        float roughness = 10.0f;       // noise walked per second
        float fadeInDuration = 0.05f;  // seconds
        float fadeOutDuration = 0.6f;  // seconds
        Vector3 positionInfluence{1, 1, 1};
        Vector3 rotationInfluence{1, 1, 1};
    };
    // Never empty after loading: an empty table in the file is reported and the built-in row
    // (9:16 at the editor reference position) is used instead.
    std::vector<AspectRatioRow> aspectRatiosSettings;
    float movingSpeed = 6.0f;  // world units per second before smoothing
    Shake shake;
};

// assets/settings/sea.json
struct SeaSettings {
    Vector2 backSeaSize{10, 30};            // lattice points across (x) and along (y)
    float seaEdgeSize = 1.5f;               // triangle edge, world units
    float seaSmooth = 0.25f;                // noise frequency per world unit
    float seaSmoothScale = 0.6f;            // wave height, world units
    float seaAnimationSpeed = 0.35f;        // noise offset per second
    Vector3 position{-4.4f, -1.2f, -6.3f};  // world position of the sea object (lattice origin)
};

// assets/settings/scene.json: the scene objects around the playgrounds.
struct SceneLayout {
    struct Box {
        Vector3 position;  // world centre
        Vector3 size;      // full extents
    };
    // The gates across the strip entrance. Their object's pivot is at ground level
    // (`position`), with the box `size` standing on it, so scaling y to 0 flattens them.
    struct Gates {
        Vector3 position{2.75f, 0.0f, 9.5f};
        Vector3 size{1.2f, 0.6f, 0.12f};
    };
    // The path-sphere group: children's local positions and the first child's local scale.
    struct PathSpheres {
        Vector3 position{2.75f, 0.15f, 9.5f};
        std::vector<Vector3> children;
        Vector3 childScale{0.3f, 0.3f, 0.3f};
    };
    Gates gates;
    std::vector<Box> borders;  // both playgrounds and the strip, decoration with colliders
    PathSpheres pathSpheres;   // never without children after loading
    int poolPrewarm = 64;      // objects built per item pool at start
};
