/*
 * Turns UTF-8 text into textured quads, using stb_truetype for the outlines and one shared atlas
 * for the bitmaps. Load opens the faces and creates an empty atlas; afterwards Layout and
 * MeasureText decode the text, ask GetGlyph for each code point and advance a pen. GetGlyph
 * rasterises a code point on first use and caches it. Glyph data is kept in base pixels, and the
 * requested line height is applied only when results are produced.
 */
#include "engine/render/Font.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>

#define STB_TRUETYPE_IMPLEMENTATION
#define STBTT_STATIC
#include <stb/stb_truetype.h>

#include "engine/render/Renderer.h"
#include "engine/render/Texture.h"

namespace {
constexpr int kAtlasSize = 1024;
constexpr float kBasePixels = 40.0f;  // glyphs are rasterised at this line height
// Empty texels between glyphs, so filtering does not pick up a neighbour.
constexpr int kPadding = 1;
}  // namespace

struct Font::Face {
    // stb_truetype keeps a pointer into these bytes, so they must stay unchanged while info is in
    // use.
    std::vector<unsigned char> data;
    stbtt_fontinfo info{};
    float scale = 1.0f;                          // font units to base pixels (ascent + descent = kBasePixels)
    float ascent = 0, descent = 0, lineGap = 0;  // base pixels, descent positive
};

Font::Font(Key) {}
// Defined here because Face is incomplete in the header and unique_ptr needs the full type to
// delete it.
Font::~Font() = default;

std::vector<std::filesystem::path> Font::DefaultFontFiles() {
    // Listed without an existence check, so a missing primary font surfaces as an error from Load.
    std::vector<std::filesystem::path> files{"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"};
    for (const char* cjk :
         {"/usr/share/fonts/truetype/wqy/wqy-microhei.ttc", "/usr/share/fonts/truetype/wqy/wqy-zenhei.ttc",
          "/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc",
          "/usr/share/fonts/truetype/droid/DroidSansFallbackFull.ttf"}) {
        // The error_code overload reports failure as false instead of throwing.
        std::error_code ec;
        if (std::filesystem::exists(cjk, ec)) files.emplace_back(cjk);
    }
    return files;
}

std::unique_ptr<Font> Font::Load(const std::vector<std::filesystem::path>& files, std::string* error) {
    auto font = std::make_unique<Font>(Key{});
    for (std::size_t i = 0; i < files.size(); ++i) {
        auto face = std::make_unique<Face>();
        std::ifstream in(files[i], std::ios::binary);
        if (in) face->data.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        // Index 0 selects the first font of a collection (.ttc) as well as a plain font file; -1
        // covers missing, empty and unrecognised files.
        int offset = face->data.empty() ? -1 : stbtt_GetFontOffsetForIndex(face->data.data(), 0);
        if (offset < 0 || !stbtt_InitFont(&face->info, face->data.data(), offset)) {
            if (i == 0) {
                if (error) *error = "cannot read font file " + files[i].string();
                return nullptr;
            }
            continue;
        }
        int ascent = 0, descent = 0, gap = 0;
        stbtt_GetFontVMetrics(&face->info, &ascent, &descent, &gap);
        // The font's descent is negative, so this is the full height. Ascent 1900 and descent -500
        // give 2400 units and scale 40 / 2400, hence about 31.7 and 8.3 base pixels.
        int units = ascent - descent;
        face->scale = units > 0 ? kBasePixels / static_cast<float>(units) : 1.0f;
        face->ascent = static_cast<float>(ascent) * face->scale;
        face->descent = static_cast<float>(-descent) * face->scale;
        face->lineGap = static_cast<float>(gap) * face->scale;
        font->faces_.push_back(std::move(face));
    }
    // Reached only with an empty list, since a bad first file has already returned.
    if (font->faces_.empty()) {
        if (error) *error = "no font files given";
        return nullptr;
    }
    std::vector<std::uint8_t> clear(static_cast<std::size_t>(kAtlasSize) * kAtlasSize * 4, 0);
    // White texels with zero alpha, so filtering at glyph edges never darkens the colour.
    for (std::size_t p = 0; p < clear.size(); p += 4) clear[p] = clear[p + 1] = clear[p + 2] = 255;
    font->atlas_ = Texture::FromImage(Image(kAtlasSize, kAtlasSize, std::move(clear)));
    return font;
}

Font::LineMetrics Font::Metrics(float pixelHeight) const {
    // The primary face sets the line metrics even when fallback glyphs appear, so line spacing
    // does not vary with the text.
    const Face& f = *faces_.front();
    float k = pixelHeight / kBasePixels;
    return {f.ascent * k, f.descent * k, f.lineGap * k};
}

std::vector<char32_t> Font::DecodeUtf8(std::string_view s) {
    std::vector<char32_t> out;
    out.reserve(s.size());
    std::size_t i = 0;
    while (i < s.size()) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        // The lead byte's high bits tell how many continuation bytes follow; -1 marks a byte that
        // cannot start a sequence.
        int extra = c < 0x80 ? 0 : (c >> 5) == 0x6 ? 1 : (c >> 4) == 0xE ? 2 : (c >> 3) == 0x1E ? 3 : -1;
        if (extra < 0 || i + static_cast<std::size_t>(extra) >= s.size()) {  // bad lead byte or cut short
            out.push_back(U'\uFFFD');
            ++i;
            continue;
        }
        // The mask keeps the lead byte's payload: 5, 4 or 3 bits for 1, 2 or 3 extra bytes. For E2
        // 82 AC, cp goes 0x2, 0x82, 0x20AC.
        char32_t cp = extra == 0 ? c : (c & (0x3F >> extra));
        bool ok = true;
        for (int k = 1; k <= extra; ++k) {
            unsigned char cc = static_cast<unsigned char>(s[i + static_cast<std::size_t>(k)]);
            if ((cc & 0xC0) != 0x80) {
                ok = false;
                break;
            }
            cp = (cp << 6) | (cc & 0x3F);
        }
        // Overlong forms, surrogates and values past U+10FFFF are malformed too.
        static constexpr char32_t kMin[4] = {0, 0x80, 0x800, 0x10000};
        if (!ok || cp < kMin[extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
            out.push_back(U'\uFFFD');
            // Skip just one byte, so a valid character after a broken sequence survives: C3 41
            // decodes to U+FFFD and 'A'.
            ++i;
            continue;
        }
        out.push_back(cp);
        i += static_cast<std::size_t>(extra) + 1;
    }
    return out;
}

// The returned reference stays valid as more glyphs are cached, because unordered_map does not
// move its elements on rehash.
const Font::Glyph& Font::GetGlyph(char32_t cp) {
    auto it = glyphs_.find(cp);
    if (it != glyphs_.end()) return it->second;
    Glyph g;
    const Face* face = faces_.front().get();
    // Glyph 0 is the missing-glyph box; it stays selected with the primary face if no face knows
    // the code point.
    int index = 0;
    for (const auto& f : faces_) {
        int gi = stbtt_FindGlyphIndex(&f->info, static_cast<int>(cp));
        if (gi != 0) {
            face = f.get();
            index = gi;
            break;
        }
    }
    int advance = 0, bearing = 0;
    stbtt_GetGlyphHMetrics(&face->info, index, &advance, &bearing);
    g.advance = static_cast<float>(advance) * face->scale;
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    stbtt_GetGlyphBitmapBox(&face->info, index, face->scale, face->scale, &x0, &y0, &x1, &y1);
    int w = x1 - x0, h = y1 - y0;
    // Blank glyphs such as a space have an empty box, and one too large for the atlas is not
    // drawn; both keep their advance.
    if (w > 0 && h > 0 && w + 2 * kPadding < kAtlasSize && h + 2 * kPadding < kAtlasSize) {
        // Start a new shelf below the tallest glyph of this one. At penX_ 1000 a glyph 30 wide
        // reaches 1031 with padding, past 1024, so it wraps.
        if (penX_ + w + kPadding >= kAtlasSize) {
            penX_ = kPadding;
            penY_ += rowHeight_ + kPadding;
            rowHeight_ = 0;
        }
        if (penY_ + h + kPadding < kAtlasSize) {
            std::vector<unsigned char> bitmap(static_cast<std::size_t>(w) * static_cast<std::size_t>(h));
            stbtt_MakeGlyphBitmap(&face->info, bitmap.data(), w, h, w, face->scale, face->scale, index);
            // Atlas rows are stored top to bottom like any Image; v = 1 is the top row.
            auto& px = atlas_->image().pixels();
            for (int row = 0; row < h; ++row)
                for (int col = 0; col < w; ++col) {
                    std::size_t dst = (static_cast<std::size_t>(penY_ + row) * kAtlasSize +
                                       static_cast<std::size_t>(penX_ + col)) *
                                      4;
                    // Only alpha is written; the colour stays the white set by Load.
                    px[dst + 3] = bitmap[static_cast<std::size_t>(row) * static_cast<std::size_t>(w) +
                                         static_cast<std::size_t>(col)];
                }
            // Signals that the pixels changed, so the new glyph can reach the drawn texture.
            atlas_->MarkChanged();
            float inv = 1.0f / kAtlasSize;
            // Rows count down but v counts up, so the glyph's lower edge gives the smaller v. At
            // penY_ 1 and height 30, v runs from 1 - 31/1024 to 1 - 1/1024.
            g.uvMin = {static_cast<float>(penX_) * inv, 1.0f - static_cast<float>(penY_ + h) * inv};
            g.uvMax = {static_cast<float>(penX_ + w) * inv, 1.0f - static_cast<float>(penY_) * inv};
            g.visible = true;
            g.width = static_cast<float>(w);
            g.height = static_cast<float>(h);
            g.offsetX = static_cast<float>(x0);
            // A descender reaching 8 pixels below the baseline has y1 = 8 and offsetY = -8.
            g.offsetY = static_cast<float>(-y1);  // stb's y grows downward
            penX_ += w + kPadding;
            rowHeight_ = std::max(rowHeight_, h);
        }
        // A full atlas leaves the glyph invisible but keeps its advance, so layout stays right.
    }
    // Invisible glyphs are cached too, so a failed placement is not tried again.
    return glyphs_.emplace(cp, g).first->second;
}

float Font::Kerning(char32_t a, char32_t b) const {
    const Face& f = *faces_.front();
    int ga = stbtt_FindGlyphIndex(&f.info, static_cast<int>(a));
    int gb = stbtt_FindGlyphIndex(&f.info, static_cast<int>(b));
    // Kerning exists only between two glyphs of the primary face; a pair involving a fallback
    // glyph gets none.
    if (ga == 0 || gb == 0) return 0.0f;
    return static_cast<float>(stbtt_GetGlyphKernAdvance(&f.info, ga, gb)) * f.scale;
}

// Measuring also rasterises glyphs not seen before. The pen must advance exactly as in Layout, or
// measured and drawn widths would differ.
float Font::MeasureText(std::string_view utf8, float pixelHeight) {
    float k = pixelHeight / kBasePixels;
    float pen = 0;
    char32_t prev = 0;
    for (char32_t cp : DecodeUtf8(utf8)) {
        // Zero means there is no previous character, so the first one gets no kerning.
        if (prev) pen += Kerning(prev, cp);
        pen += GetGlyph(cp).advance;
        prev = cp;
    }
    return pen * k;
}

float Font::Layout(std::string_view utf8, Vector2 origin, float pixelHeight, Color color, std::vector<Quad2D>& out) {
    float k = pixelHeight / kBasePixels;
    float pen = 0;
    char32_t prev = 0;
    for (char32_t cp : DecodeUtf8(utf8)) {
        if (prev) pen += Kerning(prev, cp);
        const Glyph& g = GetGlyph(cp);
        if (g.visible) {
            Quad2D q;
            // Pen and offsets are in base pixels and only then scaled. At pixelHeight 20, k is
            // 0.5, so origin.x 100, pen 24 and offsetX 2 place the quad at x = 113.
            q.rect = {origin.x + (pen + g.offsetX) * k, origin.y + g.offsetY * k, g.width * k, g.height * k};
            q.color = color;
            q.texture = atlas_;
            q.uvMin = g.uvMin;
            q.uvMax = g.uvMax;
            out.push_back(std::move(q));
        }
        pen += g.advance;
        prev = cp;
    }
    // The width is measured from the origin and excludes origin.x, so a caller can add it to place
    // the next run.
    return pen * k;
}
