#pragma once

namespace dc {

// What the board game needs from the match screen around it (GameGUIController implements it).
// The board sits below the screen, so it calls up through this.
class IMatchScreen {
public:
    virtual ~IMatchScreen() = default;
    virtual int GetCurrentPlayerIndex() = 0; // seat index on turn
    virtual void PauseTimers() = 0;          // stop the turn timer of the seat on turn
    virtual void restartTimer() = 0;         // refill it and let it run
    // The turn of the local player or a computer seat is over: pass it to the next seat.
    virtual void SendFinishTurn() = 0;
    // The seat on turn has brought its last needed pawn home.
    virtual void FinishedGame() = 0;
    virtual void PlayMyTurnSound() = 0; // myTurnSource
    // A computer seat's turn is being played (the match has started and is not over).
    virtual bool IsComputerSeatOnTurn() const = 0;
};

} // namespace dc
