#pragma once

#include "engine/core/Component.h"

#include <optional>
#include <string>

namespace dc {

class Text;

// A coin counter that follows the local balance, checked five times a second.
class UpdateCoinsFrameValue : public Component {
public:
    static constexpr float kCheckSeconds = 0.2f;

    std::optional<int> currentValue; // the balance shown; none before the first check
    Text* text = nullptr;

    void Start() override;

    // "0" for zero, otherwise at least two digits in groups of three: 5 is "05", 12500 "12 500".
    static std::string Format(int coins);

private:
    void Check();
};

} // namespace dc
