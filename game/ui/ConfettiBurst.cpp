/*
 * Simulates and draws the confetti: OnEnable creates the pieces, Update moves them and Populate
 * turns them into quads, fading them by the shared age.
 */
#include "game/ui/ConfettiBurst.h"

#include <algorithm>
#include <cmath>
#include <random>

#include "engine/core/Time.h"
#include "engine/ui/RectTransform.h"

namespace {
const Color kPalette[] = {
    Color::FromRgba32(255, 94, 125), Color::FromRgba32(255, 196, 61),  Color::FromRgba32(61, 165, 255),
    Color::FromRgba32(57, 217, 138), Color::FromRgba32(155, 109, 255), Color::FromRgba32(255, 138, 61),
};
constexpr float kGravity = -1500.0f;  // reference units / s²
}  // namespace

void ConfettiBurst::OnEnable() {
    age = 0;
    pieces.clear();
    // Reseeded on each start, so the same seed and size repeat the same burst.
    std::minstd_rand rng(seed);
    std::uniform_real_distribution<float> u(0.0f, 1.0f);
    Vector2 size{1080, 1920};
    if (auto* rt = rectTransform()) {
        UI::RectTransform::Placement p = rt->ScreenPlacement();
        // Converts pixels to reference units: 540 pixels at scale 0.5 are 1080. Without a usable
        // scale the default size stands.
        if (p.scale.x > 0 && p.scale.y > 0) size = {p.rect.width / p.scale.x, p.rect.height / p.scale.y};
    }
    for (int i = 0; i < count; ++i) {
        bool left = (i % 2) == 0;
        Piece c;
        c.position = {left ? 0.0f : size.x, size.y * 0.18f};
        // Spreads 20 degrees either way: 38 to 78 from the left, mirrored as 102 to 142 from the
        // right.
        float angle = (left ? 58.0f : 122.0f) + (u(rng) - 0.5f) * 40.0f;
        float speed = 1500.0f + u(rng) * 1100.0f;
        c.velocity = {std::cos(angle * 0.0174533f) * speed, std::sin(angle * 0.0174533f) * speed};
        c.size = 18.0f + u(rng) * 18.0f;
        c.spin = u(rng) * 6.28f;
        c.spinSpeed = 6.0f + u(rng) * 10.0f;
        c.color = kPalette[static_cast<std::size_t>(i) % std::size(kPalette)];
        c.round = (i % 5) == 0;
        pieces.push_back(c);
    }
}

void ConfettiBurst::Update() {
    float dt = Time::deltaTime();
    age += dt;
    for (Piece& c : pieces) {
        c.velocity.y += kGravity * dt;
        // Air drag: paper slows quickly and then drifts down.
        float drag = std::exp(-2.2f * dt);
        c.velocity.x *= drag;
        // The exponential makes the drag independent of the frame rate. Gravity and drag alone
        // would settle near -680, so the floor of -520 sets the final falling speed.
        c.velocity.y = std::max(c.velocity.y * drag, -520.0f);
        c.position.x += c.velocity.x * dt;
        c.position.y += c.velocity.y * dt;
        c.spin += c.spinSpeed * dt;
    }
}

int ConfettiBurst::visibleCount() const { return age < lifetime ? static_cast<int>(pieces.size()) : 0; }

void ConfettiBurst::Populate(UI::DrawContext& ctx) {
    if (age >= lifetime) return;
    // Full strength until 0.6 s before the end: with a lifetime of 2.6, age 2.3 gives 0.5.
    float fade = std::clamp((lifetime - age) / 0.6f, 0.0f, 1.0f);
    for (const Piece& c : pieces) {
        // The cosine narrows the piece as if it were turning; the minimum keeps it visible
        // edge-on.
        float w = c.size * std::max(0.15f, std::abs(std::cos(c.spin)));
        float h = c.round ? w : c.size * 0.6f;
        Rect2D r{ctx.rect.x + (c.position.x - w * 0.5f) * ctx.scale.x,
                 ctx.rect.y + (c.position.y - h * 0.5f) * ctx.scale.y, w * ctx.scale.x, h * ctx.scale.y};
        Color col = c.color;
        col.a *= fade * ctx.alpha;
        if (c.round) DrawRoundedRect(ctx.out, r, r.height * 0.5f, col);
        else DrawSprite(ctx.out, r, UI::Atlas::White(), col);
    }
}
