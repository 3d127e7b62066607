/*
 * Strips link tags from the source text, remembers which characters belonged to links, and matches
 * taps against the places where those characters were laid out. GetOutputText fills m_OutputText
 * and the vertex ranges in m_HrefInfos, FillBoxes turns the ranges into boxes once the glyphs are
 * laid out, and ClickAt searches the boxes. Recomputing the text discards the old boxes, so links
 * cannot be hit again until the next Populate or LayoutLinks.
 */
#include "adsdk/privacy/HyperlinkText.h"

#include <algorithm>

#include "adsdk/core/AdAppHelper.h"
#include "engine/input/Input.h"
#include "engine/services/Application.h"
#include "engine/ui/RectTransform.h"

namespace VelomarkAds {

namespace {
// Code points in UTF-8 text (continuation bytes do not count).
std::int32_t CodePoints(const std::string& s) {
    std::int32_t n = 0;
    // A continuation byte has the top bits 10, so a two-byte character such as C3 A9 adds 1 for
    // its first byte and 0 for its second.
    for (unsigned char c : s) n += (c & 0xC0) != 0x80;
    return n;
}
}  // namespace

// Single-line mode: [\s\S] is the dot that also matches line breaks.
const std::regex HyperlinkText::s_HrefRegex(R"(<a href=([^>\n\s]+)>([\s\S]*?)(</a>))");
std::string HyperlinkText::s_TextBuilder;

HyperlinkText::HyperlinkText() { raycastTarget = true; }

std::string HyperlinkText::GetOutputText(const std::string& t) {
    s_TextBuilder.clear();
    m_HrefInfos.clear();
    std::size_t last = 0;
    for (auto it = std::sregex_iterator(t.begin(), t.end(), s_HrefRegex); it != std::sregex_iterator(); ++it) {
        const std::smatch& m = *it;
        s_TextBuilder.append(t, last, static_cast<std::size_t>(m.position(0)) - last);
        HyperlinkInfo info;
        std::int32_t at = CodePoints(s_TextBuilder);
        info.startIndex = at * 4;
        info.endIndex = (at + CodePoints(m.str(2))) * 4 - 1;
        info.name = m.str(1);
        m_HrefInfos.push_back(std::move(info));
        s_TextBuilder += m.str(2);
        last = static_cast<std::size_t>(m.position(0) + m.length(0));
    }
    s_TextBuilder.append(t, last, std::string::npos);
    return s_TextBuilder;
}

void HyperlinkText::SetVerticesDirty() {
    m_OutputText = GetOutputText(text);
    laidOutSource_ = text;
    computed_ = true;
}

void HyperlinkText::Populate(UI::DrawContext& context) {
    // This check must come before the move below, which takes the marked-up source out of `text`.
    if (!computed_ || laidOutSource_ != text) SetVerticesDirty();
    // The base class draws and lays out whatever `text` holds, so the stripped text stands in for
    // a moment. The source has to be put back afterwards; otherwise the next draw would see
    // changed text without tags and lose the links.
    std::string source = std::move(text);
    text = m_OutputText;
    UI::Text::Populate(context);
    if (Font* f = font ? font : context.font) Layout(*f);
    text = std::move(source);
    FillBoxes();
}

void HyperlinkText::LayoutLinks(Font& f) {
    if (!computed_ || laidOutSource_ != text) SetVerticesDirty();
    std::string source = std::move(text);
    text = m_OutputText;
    Layout(f);
    text = std::move(source);
    FillBoxes();
}

// The glyph boxes stand for the mesh: vertex 4k..4k+3 are the corners (top-left, top-right,
// bottom-right, bottom-left) of code point k's box. Line breaks have no glyph and no vertices.
void HyperlinkText::FillBoxes() {
    const std::vector<GlyphBox>& glyphs = glyphBoxes();
    // Code point index of each glyph, from its byte offset in m_OutputText.
    std::vector<std::int32_t> glyphOfCodePoint(static_cast<std::size_t>(CodePoints(m_OutputText)), -1);
    {
        // One forward pass over both sequences, which relies on the glyph boxes being in ascending
        // byte order. A code point without a glyph keeps -1, and its vertices are skipped later.
        std::size_t g = 0;
        std::int32_t cp = 0;
        for (std::size_t byte = 0; byte < m_OutputText.size(); ++byte) {
            if ((static_cast<unsigned char>(m_OutputText[byte]) & 0xC0) == 0x80) continue;
            while (g < glyphs.size() && glyphs[g].byteOffset < byte) ++g;
            if (g < glyphs.size() && glyphs[g].byteOffset == byte)
                glyphOfCodePoint[static_cast<std::size_t>(cp)] = static_cast<std::int32_t>(g);
            ++cp;
        }
    }
    // Boxes are stored relative to the element's corner. ClickAt subtracts the corner as it is at
    // the time of the tap, so moving the element does not make the boxes stale.
    Rect2D origin = rectTransform()->ScreenRect();
    auto vertex = [&](std::int32_t i, Vector2& out) {
        std::int32_t g = glyphOfCodePoint[static_cast<std::size_t>(i / 4)];
        if (g < 0) return false;
        const Rect2D& r = glyphs[static_cast<std::size_t>(g)].rect;
        float x0 = r.x - origin.x, y0 = r.y - origin.y;
        switch (i % 4) {
            case 0: out = {x0, y0 + r.height}; break;
            case 1: out = {x0 + r.width, y0 + r.height}; break;
            case 2: out = {x0 + r.width, y0}; break;
            default: out = {x0, y0}; break;
        }
        return true;
    };
    const auto vertexCount = static_cast<std::int32_t>(glyphOfCodePoint.size() * 4);
    for (HyperlinkInfo& info : m_HrefInfos) {
        info.boxes.clear();
        if (info.startIndex >= vertexCount) continue;
        bool open = false;
        float minX = 0, minY = 0, maxX = 0, maxY = 0;
        auto close = [&] {
            if (open) info.boxes.push_back({minX, minY, maxX - minX, maxY - minY});
        };
        // The loop stops before endIndex, leaving out the last glyph's bottom-left corner. The box
        // is still whole, because that corner's x comes from the top-left and its y from the
        // bottom-right.
        for (std::int32_t i = info.startIndex; i < info.endIndex && i < vertexCount; ++i) {
            Vector2 p;
            if (!vertex(i, p)) continue;
            if (!open) {
                open = true;
                minX = maxX = p.x;
                minY = maxY = p.y;
            } else if (p.x < minX) {  // the link wrapped to a new line
                close();
                minX = maxX = p.x;
                minY = maxY = p.y;
            } else {
                minX = std::min(minX, p.x);
                maxX = std::max(maxX, p.x);
                minY = std::min(minY, p.y);
                maxY = std::max(maxY, p.y);
            }
        }
        close();
    }
}

void HyperlinkText::OnPointerClick() {
    Vector3 p = Input::mousePosition();
    ClickAt({p.x, p.y});
}

std::string HyperlinkText::ClickAt(Vector2 screenPoint) {
    Rect2D origin = rectTransform()->ScreenRect();
    Vector2 local{screenPoint.x - origin.x, screenPoint.y - origin.y};
    // Box edges count as inside, and the first match in text order wins. A link with another name
    // still returns that name, though no document opens.
    for (const HyperlinkInfo& info : m_HrefInfos) {
        for (const Rect2D& box : info.boxes) {
            if (local.x < box.x || local.x > box.x + box.width || local.y < box.y || local.y > box.y + box.height) {
                continue;
            }
            if (info.name == "term_link") {
                Application::OpenURL(AdAppHelper::TermServiceUrl());
            } else if (info.name == "policy_link") {
                Application::OpenURL(AdAppHelper::PrivacyPolicyUrl());
            }
            return info.name;
        }
    }
    return {};
}

}  // namespace VelomarkAds
