#pragma once

#include <cstdint>
#include <vector>

#include "engine/ui/Graphic.h"

// The level-complete celebration: paper confetti shot from both lower corners, falling and
// fluttering under gravity, drawn as quads of the UI atlas. Restarts each time its object is
// switched on; something else (DelayedObjectDisabler) switches it off. Scaled game time.
class ConfettiBurst final : public UI::Graphic {
public:
    int count = 120;
    float lifetime = 2.6f;  // seconds until the last piece has faded
    std::uint32_t seed = 7;

    ConfettiBurst() { raycastTarget = false; }

    void OnEnable() override;
    void Update() override;
    void Populate(UI::DrawContext& context) override;

    // Pieces still visible (tests).
    int visibleCount() const;

private:
    struct Piece {
        Vector2 position;  // reference units from the rectangle's bottom-left corner
        Vector2 velocity;  // reference units per second
        float size = 20, spin = 0, spinSpeed = 0;
        Color color;
        bool round = false;
    };
    std::vector<Piece> pieces;
    float age = 0;
};
