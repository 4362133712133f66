#pragma once

#include "engine/core/Component.h"

namespace dc {

class Image;
class Text;

// What a player sees of a seat's turn timer (UpdatePlayerTimer, on the same object, whose own
// fill image is the count itself and stays undrawn): a ring that empties and turns from green
// through yellow to red, and the whole seconds left. The ring moves in steps of a fifth of a
// second, so a waiting screen is redrawn a few times a second rather than on every frame.
class CountdownRing final : public Component {
public:
    static constexpr float kStepsPerSecond = 5;

    // The timer tells its count whenever it changes: the ring has no frame work of its own.
    void Show(float fill, float turnSeconds);

    Image* ring = nullptr;
    Text* seconds = nullptr;

private:
    // What the ring and the seconds show now.
    float shownFill_ = -1;
    float shownTurnSeconds_ = 0;
    int shownSeconds_ = -1;
};

} // namespace dc
