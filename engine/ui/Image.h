#pragma once

#include "engine/ui/Graphic.h"
#include "engine/ui/Sprite.h"

#include <memory>

namespace dc {

class Image final : public Graphic {
public:
    enum class Type { Simple, Sliced, Tiled, Filled };
    enum class FillMethod { Horizontal, Vertical, Radial90, Radial180, Radial360 };
    // Where the fill starts; for Radial360: 0 bottom, 1 right, 2 top, 3 left.
    enum class Origin360 { Bottom, Right, Top, Left };

    std::shared_ptr<Sprite> sprite;
    Type type = Type::Simple;
    FillMethod fillMethod = FillMethod::Radial360;
    float fillAmount = 1; // 0..1 of the Filled image shown
    bool fillClockwise = true;
    int fillOrigin = static_cast<int>(Origin360::Top);
    bool preserveAspect = false;
};

} // namespace dc
