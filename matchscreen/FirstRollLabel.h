#pragma once

#include "engine/core/Component.h"

#include <memory>

namespace dc {

class Image;
struct Sprite;

// On the label over a dice's blank face ("TAP TO ROLL"): the label goes once the dice shows a
// value, and the value then stays until the next roll.
class FirstRollLabel final : public Component {
public:
    void Update() override;

    Image* face = nullptr;
    std::shared_ptr<Sprite> blank;
};

} // namespace dc
