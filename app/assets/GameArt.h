#pragma once

#include "app/assets/Art.h"
#include "engine/ui/Sprite.h"

#include <array>
#include <memory>
#include <vector>

namespace dc {

// Every picture of the game, painted once per process on first use (on
// several threads) and shared by all worlds: sprites are never changed after
// painting. Pictures meant to be tinted (pawns, panels, discs, the timer ring)
// are white.
struct GameArt {
    static const GameArt& Get();

    std::shared_ptr<Sprite> board; // the whole board, square; see BoardGeometry.h for where things are
    std::shared_ptr<Sprite> pawn;  // frame 4:5, the foot at the bottom
    std::shared_ptr<Sprite> pawnJoint;
    std::shared_ptr<Sprite> pawnHighlight;            // square, drawn under the pawn
    std::shared_ptr<Sprite> moveMarker;               // square, drawn under a pawn that may move; white
    std::shared_ptr<Sprite> diceBlank;                // the face before the first roll
    std::array<std::shared_ptr<Sprite>, 6> diceFaces; // face v is entry v - 1
    std::array<std::shared_ptr<Sprite>, assets::kDiceRollFrames> diceRoll;
    std::vector<std::shared_ptr<Sprite>> avatars; // assets::kAvatarCount
    std::vector<std::shared_ptr<Sprite>> emoji;   // pack-major: entry pack * 12 + index
    std::shared_ptr<Sprite> coin, gem, crown, lock;
    std::array<std::shared_ptr<Sprite>, 4> places; // place p is entry p - 1
    std::shared_ptr<Sprite> panel;  // rounded rectangle with nine-slice borders (Image::Type::Sliced)
    std::shared_ptr<Sprite> disc;   // a filled circle
    std::shared_ptr<Sprite> ring;   // the radial turn timer
    std::shared_ptr<Sprite> bubble; // speech bubble, tail at the bottom left
    std::shared_ptr<Sprite> arrow;  // points down
    std::shared_ptr<Sprite> background;
};

std::shared_ptr<Sprite> ToSprite(std::string name, assets::Pixmap pixmap);

} // namespace dc
