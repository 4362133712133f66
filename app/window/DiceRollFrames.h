#pragma once

#include "engine/core/Component.h"

#include <memory>
#include <vector>

namespace dc {

class Image;
struct Sprite;

// Turns the dice picture through its rolling frames while the rolling animation shows.
class DiceRollFrames : public Component {
public:
    std::vector<std::shared_ptr<Sprite>> frames;
    float framesPerSecond = 24;

    void OnEnable() override { startedAt_ = -1; }
    void Update() override;

private:
    double startedAt_ = -1;
};

} // namespace dc
