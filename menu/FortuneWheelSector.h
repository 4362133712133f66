#pragma once

#include <functional>
#include <string>

namespace dc {

class Text;

// One sector of the fortune wheel, in clockwise order on the wheel.
struct FortuneWheelSector {
    Text* ValueTextObject = nullptr; // optional label
    std::string RewardValue = "100";
    int Probability = 100; // weight of the weighted pick
    std::function<void()> RewardCallback;
};

} // namespace dc
