#pragma once

// The promotion pictures and clips of the maker's server, drawn in code: no media files are
// kept in the repository or downloaded.

#include "server/promotions/ClipEncoder.h"

namespace dc::promotions {

// A die rolling across a track of the four seat colours.
void PaintDiceRoll(int frame, Canvas& canvas);
// Four pawns racing along their lanes.
void PaintPawnRace(int frame, Canvas& canvas);
// A still banner: the board's cross in the four colours.
Canvas BoardBanner(int width, int height);
// A still banner: a row of gems.
Canvas GemBanner(int width, int height);

} // namespace dc::promotions
