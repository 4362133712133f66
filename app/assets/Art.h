#pragma once

#include "app/assets/Pixmap.h"

#include <array>

// The painters of every procedural picture. Each returns a fresh picture of the
// asked size; pictures meant to be tinted by the slot colour (pawns, dice
// backgrounds, panels) are painted in white and greys.
namespace dc::assets {

// Slot colours: yellow for slot 0, green for slot 1, red for slot 2, blue for slot 3.
inline constexpr std::array<Rgba, 4> kSlotColours = {FromBytes(255, 163, 0), FromBytes(8, 174, 30),
                                                     FromBytes(250, 12, 12), FromBytes(0, 86, 255)};

Pixmap PaintBoard(int size);

Pixmap PaintPawn(int size);          // width `size`, height 1.25 x size; tinted by the slot colour
Pixmap PaintPawnJoint(int size);     // two pawns standing together; same frame as PaintPawn
Pixmap PaintPawnHighlight(int size); // a glowing ring drawn under a pawn that may move
Pixmap PaintMoveMarker(int size);    // a thick ring under a pawn that may move; tinted by the slot colour

inline constexpr int kDiceRollFrames = 8;
Pixmap PaintDiceFace(int size, int value);      // value 1..6
Pixmap PaintDiceBlank(int size);                // no pips: the face before a seat's first roll
Pixmap PaintDiceRollFrame(int size, int frame); // frame 0..kDiceRollFrames-1

inline constexpr int kAvatarCount = 16;
Pixmap PaintAvatar(int size, int index);

inline constexpr int kEmojiPacks = 6;
inline constexpr int kEmojiPerPack = 12;
Pixmap PaintEmoji(int size, int pack, int index);

Pixmap PaintCoin(int size);
Pixmap PaintGem(int size);
Pixmap PaintCrown(int size);
Pixmap PaintPlace(int size, int place); // place 1..4: a medal with the number
Pixmap PaintLock(int size);

// Plain shapes for the screen around the board, white so that they can be tinted.
Pixmap PaintRoundedPanel(int width, int height, float cornerRadius);
Pixmap PaintDisc(int size);
Pixmap PaintRing(int size, float thickness); // the radial turn timer
Pixmap PaintSpeechBubble(int width, int height);
Pixmap PaintArrow(int size);                   // points down, inviting a roll
Pixmap PaintBackground(int width, int height); // behind everything: deep violet to navy

// The digit strokes used on medals; also useful for counters drawn as pictures.
void StrokeDigit(Pixmap& pm, int digit, Point centre, float height, float thickness, Rgba colour);

} // namespace dc::assets
