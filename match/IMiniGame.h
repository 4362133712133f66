#pragma once

#include <vector>

namespace dc {

// How the match screen drives the board game without knowing its rules.
class IMiniGame {
public:
    virtual ~IMiniGame() = default;
    virtual void setMyTurn() = 0;
    virtual void setOpponentTurn() = 0;
    virtual void CheckShot() = 0;
    // A computer seat's roll is due: first at the start of its turn, not first for a further
    // roll within it.
    virtual void BotTurn(bool first) = 0;
    // A turn is being handed over (on every device, before the new turn starts); `inPlay[seat]`
    // tells the seats that still play.
    virtual void TurnHandedOver(const std::vector<bool>& inPlay) = 0;
    // A dice roll or a pawn walk is still playing on the board.
    virtual bool IsRollOrWalkPlaying() const = 0;
};

} // namespace dc
