#include "engine/ui/Sprite.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "engine/core/Image.h"
#include "engine/render/Texture.h"

namespace UI {
namespace Atlas {
const std::shared_ptr<const Texture>& texture();
}
namespace {

constexpr int kSize = 256;

struct Region {
    int x, y, w, h;  // pixels of the atlas, rows top to bottom
};
constexpr Region kWhite{0, 0, 8, 8};
constexpr Region kDisc{64, 0, 64, 64};
constexpr Region kSoft{128, 0, 64, 64};
constexpr Region kRing{0, 64, 192, 192};

float Smooth(float e0, float e1, float x) {
    float t = std::clamp((x - e0) / (e1 - e0), 0.0f, 1.0f);
    return t * t * (3 - 2 * t);
}

// Fills a region with white and an alpha computed from the distance to its centre (pixels).
template <class AlphaOf>
void Paint(std::vector<std::uint8_t>& px, Region r, AlphaOf alphaOf) {
    float cx = r.w * 0.5f, cy = r.h * 0.5f;
    for (int y = 0; y < r.h; ++y) {
        for (int x = 0; x < r.w; ++x) {
            float d = std::hypot(x + 0.5f - cx, y + 0.5f - cy);
            float a = std::clamp(alphaOf(d), 0.0f, 1.0f);
            std::size_t i = (static_cast<std::size_t>(r.y + y) * kSize + static_cast<std::size_t>(r.x + x)) * 4;
            px[i] = px[i + 1] = px[i + 2] = 255;
            px[i + 3] = static_cast<std::uint8_t>(std::lround(a * 255.0f));
        }
    }
}

std::shared_ptr<const Texture> Build() {
    std::vector<std::uint8_t> px(static_cast<std::size_t>(kSize) * kSize * 4, 0);
    Paint(px, kWhite, [](float) { return 1.0f; });
    // One pixel of anti-aliasing at the rim of a 32 px radius.
    Paint(px, kDisc, [](float d) { return 32.0f - d; });
    // Fall-off over the outer 85 % of the radius, so a 9-slice shadow fades smoothly.
    Paint(px, kSoft, [](float d) { return 1.0f - Smooth(4.0f, 32.0f, d); });
    Paint(px, kRing, [](float d) {
        const float outer = 96.0f, inner = outer * 0.78f;
        return std::min(outer - d, d - inner) + 0.5f;
    });
    return Texture::FromImage(::Image(kSize, kSize, std::move(px)), Texture::Filter::Linear);
}

Sprite Of(Region r, float inset) {
    Sprite s;
    s.texture = Atlas::texture();
    const float inv = 1.0f / kSize;
    s.uvMin = {(r.x + inset) * inv, 1.0f - (r.y + r.h - inset) * inv};
    s.uvMax = {(r.x + r.w - inset) * inv, 1.0f - (r.y + inset) * inv};
    return s;
}

}  // namespace

namespace Atlas {
const std::shared_ptr<const Texture>& texture() {
    static const std::shared_ptr<const Texture> atlas = Build();
    return atlas;
}
Sprite White() { return Of(kWhite, 3.5f); }  // the centre texels only: no filtering at the border
Sprite Disc() { return Of(kDisc, 0.0f); }
Sprite SoftDisc() { return Of(kSoft, 0.0f); }
Sprite Ring() { return Of(kRing, 0.0f); }
}  // namespace Atlas

}  // namespace UI
