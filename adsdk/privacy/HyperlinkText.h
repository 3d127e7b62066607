#pragma once

#include <cstdint>
#include <regex>
#include <string>
#include <vector>

#include "engine/ui/PointerHandler.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiEvent.h"

class Font;

namespace VelomarkAds {

// A text element that understands one piece of markup, a link:
//     By playing you accept the <a href=term_link>terms of service</a>.
// It draws the text without the markup, keeps where each link's characters were drawn (one box
// per drawn line of the link, from the Text widget's glyph boxes) and, when a tap lands inside a
// link, opens the terms document for "term_link" and the privacy-policy document for
// "policy_link" (the addresses the start-up scene gave AdAppHelper::SetTermPrivacyUrl). Other
// link names are drawn and hit-tested but open nothing. Main thread only.
//
// The drawn mesh of the engine's text is modelled as four vertices per code point of
// m_OutputText, in order; HyperlinkInfo's indices count those vertices.
class HyperlinkText : public UI::Text, public UI::PointerHandler {
public:
    class HrefClickEvent : public UI::Event<const std::string&> {};

    struct HyperlinkInfo {
        std::int32_t startIndex = 0;  // first vertex of the link text (4 × its first code point)
        std::int32_t endIndex = 0;    // last vertex of its last code point
        std::string name;             // the href value
        std::vector<Rect2D> boxes;    // hit areas, pixels relative to the element's rectangle
    };

    std::string mLinkColor = "E35713";  // kept for the markup's authors; links draw in the text's colour
    std::string m_OutputText;
    std::vector<HyperlinkInfo> m_HrefInfos;
    HrefClickEvent m_OnHrefClick;  // never raised here

    HyperlinkText();

    // The engine's "geometry changed" notification: recomputes m_OutputText and the links from
    // `text`. Drawing calls it when `text` changed since the last time.
    void SetVerticesDirty();
    // `t` without link markup, filling m_HrefInfos.
    std::string GetOutputText(const std::string& t);

    // Draws m_OutputText in place of `text`, then refreshes the links' boxes from the layout.
    void Populate(UI::DrawContext& context) override;
    // Lays m_OutputText out with `font` and refreshes the boxes (what drawing does, without a
    // renderer: tests and headless runs).
    void LayoutLinks(Font& font);

    void OnPointerClick() override;
    // The click at `screenPoint` (pixels, bottom-left origin): opens the document of the first
    // link box containing it. Returns the link's name, or "" when the tap hit no link.
    std::string ClickAt(Vector2 screenPoint);

private:
    void FillBoxes();

    std::string laidOutSource_;  // `text` as it was when m_OutputText was computed
    bool computed_ = false;
    static const std::regex s_HrefRegex;
    static std::string s_TextBuilder;  // scratch buffer; main thread only
};

}  // namespace VelomarkAds
