#pragma once

#include <memory>

#include "engine/math/Vector2.h"

class Texture;

namespace UI {

// A picture for an Image: a texture and the sub-rectangle of it to show (texture coordinates,
// v up). Empty (no texture) means "no sprite": the image is a plain or rounded colour rectangle.
struct Sprite {
    std::shared_ptr<const Texture> texture;
    Vector2 uvMin{0, 0};
    Vector2 uvMax{1, 1};

    explicit operator bool() const { return texture != nullptr; }
};

// The built-in shapes of the UI, all in one generated texture so that panels, bars, rings and
// confetti of one canvas batch into few draw calls. Created on first use, shared by every canvas.
namespace Atlas {
const std::shared_ptr<const Texture>& texture();
Sprite White();     // a solid block (plain rectangles sample its centre)
Sprite Disc();      // anti-aliased filled circle; the 9-slice source of rounded corners
Sprite SoftDisc();  // disc with a wide soft edge; the 9-slice source of drop shadows
Sprite Ring();      // anti-aliased ring, inner radius 78 % of the outer
}  // namespace Atlas

}  // namespace UI
