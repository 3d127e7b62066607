#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/math/Color.h"
#include "engine/math/Vector2.h"

class Texture;
struct Quad2D;

// A TrueType font (stb_truetype) with a glyph atlas filled on demand: each glyph is rasterised
// once at a base size into one RGBA texture (white, coverage in alpha) and drawn scaled. Further
// font files are fallbacks for code points the first one lacks (e.g. a CJK font for Chinese
// texts); a code point no file has draws as the primary font's missing-glyph box. Main thread only.
class Font {
public:
    struct LineMetrics {
        float ascent = 0;   // pixels above the baseline
        float descent = 0;  // pixels below the baseline (positive)
        float lineGap = 0;
        float lineHeight() const { return ascent + descent + lineGap; }
    };

    class Key {  // lets only Load construct a Font (through make_unique)
        friend class Font;
        Key() = default;
    };
    explicit Font(Key);
    ~Font();
    Font(const Font&) = delete;
    Font& operator=(const Font&) = delete;

    // Loads the given files (primary first). Null with *error set when the first cannot be read
    // or parsed; unreadable fallbacks are skipped.
    static std::unique_ptr<Font> Load(const std::vector<std::filesystem::path>& files, std::string* error = nullptr);
    // DejaVu Sans plus whichever CJK fonts the system has in the usual Debian places.
    static std::vector<std::filesystem::path> DefaultFontFiles();

    // Metrics for text drawn with line height `pixelHeight` (ascent + descent == pixelHeight).
    LineMetrics Metrics(float pixelHeight) const;
    // Advance width of one line of UTF-8 text in pixels.
    float MeasureText(std::string_view utf8, float pixelHeight);
    // Appends one textured quad per visible glyph; returns the advance width. `origin` is the
    // left end of the baseline, pixels with a bottom-left origin.
    float Layout(std::string_view utf8, Vector2 origin, float pixelHeight, Color color, std::vector<Quad2D>& out);

    // The atlas (grows glyph by glyph; its version changes when glyphs are added).
    const std::shared_ptr<Texture>& atlas() const { return atlas_; }

    // Decodes UTF-8; malformed sequences become U+FFFD, one per bad byte.
    static std::vector<char32_t> DecodeUtf8(std::string_view utf8);

private:
    struct Face;
    struct Glyph {
        bool visible = false;
        float advance = 0;               // base-size pixels
        float offsetX = 0, offsetY = 0;  // bitmap's bottom-left from the pen, base pixels, y up
        float width = 0, height = 0;
        Vector2 uvMin, uvMax;
    };
    const Glyph& GetGlyph(char32_t codepoint);
    float Kerning(char32_t a, char32_t b) const;

    std::vector<std::unique_ptr<Face>> faces_;
    std::unordered_map<char32_t, Glyph> glyphs_;
    std::shared_ptr<Texture> atlas_;
    int penX_ = 1, penY_ = 1, rowHeight_ = 0;  // shelf packer position in the atlas, pixels
};
