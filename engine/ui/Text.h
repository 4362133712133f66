#pragma once

#include "engine/ui/Graphic.h"

#include <string>
#include <string_view>

namespace dc {

enum class TextAnchor {
    UpperLeft,
    UpperCenter,
    UpperRight,
    MiddleLeft,
    MiddleCenter,
    MiddleRight,
    LowerLeft,
    LowerCenter,
    LowerRight
};

enum class FontStyle { Normal, Bold };

class Text final : public Graphic {
public:
    Text() { raycastTarget = false; } // labels do not catch clicks
    std::string text;
    int fontSize = 28;
    FontStyle fontStyle = FontStyle::Normal;
    TextAnchor alignment = TextAnchor::MiddleCenter;
    bool bestFit = false; // shrink to fit the rectangle
    // The tags <b>, <i>, <size=N> and <color=C> (and their ends) are markup, not text: they are not
    // drawn, and what they enclose is drawn as the rest of the text.
    bool richText = true;
};

// `text` without its rich-text tags; anything else in angle brackets stays.
std::string WithoutMarkup(std::string_view text);

} // namespace dc
