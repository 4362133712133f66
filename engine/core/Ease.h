#pragma once

namespace dc {

enum class Ease {
    Linear,
    InSine,
    OutSine,
    InOutSine,
    InQuad,
    OutQuad,
    InOutQuad,
    InCubic,
    OutCubic,
    InOutCubic,
    InQuart,
    OutQuart,
    InOutQuart,
    InExpo,
    OutExpo,
    InOutExpo,
    InBack,
    OutBack,
    InOutBack,
    InElastic,
    OutElastic,
    InBounce,
    OutBounce,
    InOutBounce,
};

// The eased progress for t in [0, 1]; 0 at 0 and 1 at 1. The Back curves
// leave that range on the way (InBack dips below 0, OutBack overshoots 1).
float Evaluate(Ease ease, float t);

} // namespace dc
