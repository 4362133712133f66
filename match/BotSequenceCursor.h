#pragma once

namespace dc {

class GameManager;

// The computer seats' synchronised randomness: the position in the shared "bt" sequences
// (GameManager::botDiceValues, botDelays). Every device starts a match at 0 and advances it the
// same way, so every device reads the same values. Local, cosmetic randomness (emoji waits, bot
// names, avatars) comes from World::random() and never from here.
class BotSequenceCursor {
public:
    explicit BotSequenceCursor(const GameManager& game) : game_(game) {}

    bool empty() const;
    // Entries at (botCounter + 1) mod the number of delays.
    float NextDelay() const;
    int NextDiceValue() const;
    void Advance() { ++botCounter; }

    int botCounter = 0;

private:
    int Position() const;
    const GameManager& game_;
};

} // namespace dc
