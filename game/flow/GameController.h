#pragma once

#include <cstdint>
#include <limits>
#include <string>

#include "engine/core/Behaviour.h"
#include "engine/core/Ref.h"
#include "game/levels/SettingsAssets.h"
#include "game/state/GameFlow.h"

class GameObject;

// The spine of the game: run state, counting of absorbed items per stage, stage completion,
// level won / run lost, the persistent level number, and every follow-up (level load, camera,
// ground, screens, adverts between games, the revive offer). One per scene, reached through the
// static `instance`; most operations are static because item components, buttons and ad
// callbacks call them without a reference. Main thread only.
class GameController final : public Behaviour, public GameFlow {
public:
    using LevelState = ::LevelState;

    // The wrap of the level number: after level 48 the game goes on with level 5. Fixed, and
    // independent of the number of levels in the database.
    static constexpr int kLastLevelNumber = 48;
    static constexpr int kWrapLevelNumber = 5;

    // A raw pointer is safe: set by the constructor, cleared by the destructor (never dangles).
    static GameController* instance;

    // What happened in this process, for the run's summary line (a player's session).
    struct SessionCounts {
        int playsStarted = 0;       // presses that started play
        int itemsAbsorbed = 0;      // normal items fallen through, in any state
        int obstaclesAbsorbed = 0;  // obstacles that ended a run
    };
    static SessionCounts& Session();

    // Set by the scene builder before activation (the assets outlive the scene).
    const AudioSettings* audioSettings = nullptr;
    const void* adsSettings = nullptr;  // the kit's ad-settings asset; kept, not used by the game
    const GameSettings* gameSettings = nullptr;

    LevelState levelState = LevelState::First;
    int firstStageItemsAmount = 0;
    int secondStageItemsAmount = 0;
    bool waitingForTap = false;
    bool firstStageCompleted = false;
    bool reviveUsed = false;
    int currentLevel = 1;
    int currentItemsAbsorbed = 0;
    float soundTime = std::numeric_limits<float>::lowest();      // game seconds of the last absorb sound
    float vibrationTime = std::numeric_limits<float>::lowest();  // game seconds of the last short vibration
    float soundCooldown = 0.0f;                                  // seconds, from the audio settings
    std::string absorbedAudioClip;                               // sound player key
    AudioSettings::Vibrations vibrationSettings;
    // The panels are built apart from the game scene and may go before it: weak references.
    Ref<GameObject> rewardVideoPanelGo;  // the revive panel; null until the panels exist
    Ref<GameObject> QuitPanelGo;         // the quit confirmation panel; may be null

    GameController();
    ~GameController() override;

    void Start() override;
    void Update() override;

    // Properties.
    static LevelState CurrentState();
    static int FirstStageItemsAmount();
    static void SetFirstStageItemsAmount(int amount);
    static int SecondStageItemsAmount();
    static void SetSecondStageItemsAmount(int amount);
    static bool WaitingForTap();
    static float ReviveCountDownTime();
    static const void* AdsSettings();

    // "current level" from the kit's settings store (1 when never written).
    static int GetCurrentLevelNumber();

    // A new attempt of the stored level with a fresh load.
    void StartGame();
    // A new attempt of the level object already loaded (a random level keeps its layout).
    void ReloadGame();
    void OnFirstStageCompleted();
    void LevelComplete();
    void GameWin();
    void GameOver();
    void OnReviveUsed();
    void Rescue();

    static void OnTapPerformed();
    static void OnItemAbsorbed();
    static void OnObstacleAbsorbed();
    static void OnSecondStageReached();
    static void OnGameOverPanelClosed();
    static void LoadFirstLevel();
    static void LoadPrevLevel();
    static void LoadNextLevel();
    static void ChangeColorPreset();
    static void SkipFirstStage();

    // The level number after `level` is won: +1, above 48 it becomes 5.
    static int NextLevelNumber(int level);

private:
    // GameFlow: what items, touch steering and screens reach (each forwards to the static above).
    LevelState State() const override { return levelState; }
    float ReviveSeconds() const override { return gameSettings ? gameSettings->reviveCountDownTime : 0.0f; }
    void ItemAbsorbed() override { OnItemAbsorbed(); }
    void ObstacleAbsorbed() override { OnObstacleAbsorbed(); }
    void TapPerformed() override { OnTapPerformed(); }
    void ReviveUsed() override { OnReviveUsed(); }
    void GameOverPanelClosed() override { OnGameOverPanelClosed(); }
    void FirstLevel() override { LoadFirstLevel(); }
    void PrevLevel() override { LoadPrevLevel(); }
    void NextLevel() override { LoadNextLevel(); }
    void ColorPreset() override { ChangeColorPreset(); }
    void SkipStage() override { SkipFirstStage(); }

    void BeginAttempt(bool reload);
    float Now() const;
};
