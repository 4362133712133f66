/*
 * Reads the delay and the dice value of a computer seat's turn at one common position. empty()
 * must be false before either is read, since the position is a remainder by the number of delays.
 */
#include "match/BotSequenceCursor.h"

#include "match/GameManager.h"

namespace dc {

bool BotSequenceCursor::empty() const {
    return game_.botDelays.empty() || game_.botDiceValues.size() < game_.botDelays.size();
}

int BotSequenceCursor::Position() const {
    // With 100 delays, counter 0 reads entry 1 and counter 99 wraps to entry 0.
    return (botCounter + 1) % int(game_.botDelays.size());
}

float BotSequenceCursor::NextDelay() const {
    return game_.botDelays[size_t(Position())];
}

int BotSequenceCursor::NextDiceValue() const {
    return game_.botDiceValues[size_t(Position())];
}

} // namespace dc
