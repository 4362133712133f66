#pragma once

#include "engine/core/Component.h"

namespace dc {

// One table button of the table selection: its seat count and stake.
class SelectedTabluButtonClicked : public Component {
public:
    int tableNumber = 2;
    int fee = 500;

    // Makes startGame the button's only listener.
    void Start() override;
    // Not enough coins: the not-enough-coins dialog. Offline: the match against the computer
    // starts at once. Online: the matchmaking for this table.
    void startGame();
};

} // namespace dc
