#pragma once

#include "engine/core/Component.h"

#include <memory>
#include <vector>

namespace dc {

struct Sprite;

// Components that only change what is drawn; the window adds them to the match scene, so that
// headless runs (tests, the simulator) do not pay for them.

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

// A chat bubble pops open while its Animator plays the bubble state and closes at its end.
class BubblePop : public Component {
public:
    void Update() override;
};

// A movable pawn's highlight breathes, so the eye finds it.
class Pulse : public Component {
public:
    float amplitude = 0.12f;
    float perSecond = 1.6f;
    void Update() override;
};

} // namespace dc
