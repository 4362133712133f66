#pragma once

#include "engine/ui/Graphic.h"

#include <string>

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
};

} // namespace dc
