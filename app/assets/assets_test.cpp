/*
 * Checks the board geometry, the painted pictures and the synthesized sounds through properties
 * rather than stored reference files. The geometry tests walk the track and the slots' paths
 * square by square, and the board art test then samples painted pixels at positions taken from
 * that same geometry, so the two must agree. Picture and sound tests loop over whole sets and use
 * SCOPED_TRACE to tell which item failed.
 */
#include "app/assets/Art.h"
#include "app/assets/BoardGeometry.h"
#include "app/assets/Sounds.h"

#include <gtest/gtest.h>
#include <set>

namespace dc::assets {
namespace {

// Larger of the two axis distances, so squares touching by a side or by a corner are both 1 apart.
float Chebyshev(Point a, Point b) {
    return std::max(std::abs(a.x - b.x), std::abs(a.y - b.y));
}

TEST(BoardGeometry, TrackIsOneClosedLoopOfNeighbouringSquares) {
    // Holds the squares visited so far; a failed insert means the track crosses itself.
    std::set<std::pair<float, float>> seen;
    for (int t = 0; t < kTrackSquares; ++t) {
        Point p = TrackSquare(t);
        EXPECT_TRUE(seen.insert({p.x, p.y}).second) << "T" << t << " repeats";
        // At the last t this asks for TrackSquare(kTrackSquares), which must wrap round to a
        // neighbour of the last square for the loop to close.
        EXPECT_FLOAT_EQ(Chebyshev(p, TrackSquare(t + 1)), 1.0f) << "T" << t << " to T" << t + 1;
        EXPECT_GT(p.x, 0);
        EXPECT_LT(p.x, kBoardCells);
    }
}

TEST(BoardGeometry, TrackRunsClockwiseOnScreen) {
    // The signed area of the loop with y pointing down is positive for clockwise.
    double area = 0;
    for (int t = 0; t < kTrackSquares; ++t) {
        Point a = TrackSquare(t), b = TrackSquare(t + 1);
        // Shoelace sum, twice the enclosed area. The unit square (0,0), (1,0), (1,1), (0,1),
        // clockwise on screen, adds up to 0 + 1 + 1 + 0 = 2.
        area += double(a.x) * b.y - double(b.x) * a.y;
    }
    EXPECT_GT(area, 0);
}

TEST(BoardGeometry, EachSlotEntersBesideItsYardAndEndsInTheCentre) {
    for (int slot = 0; slot < 4; ++slot) {
        SCOPED_TRACE(slot);
        // Midpoint of spots 0 and 3, taken as diagonal opposites. The yard's edge is 3 cells from
        // its centre and a neighbouring square's centre half a cell further, hence the 3.5 limit
        // below.
        Point yardCentre{(YardSpot(slot, 0).x + YardSpot(slot, 3).x) / 2,
                         (YardSpot(slot, 0).y + YardSpot(slot, 3).y) / 2};
        // The start square touches the yard's 6 x 6 corner.
        EXPECT_LE(Chebyshev(PathSquare(slot, 0), yardCentre), 3.5f);
        // Start squares lie 13 apart, at 0, 13, 26 and 39, and a star follows 8 squares after
        // each: 8, 21, 34 and 47.
        EXPECT_TRUE(IsStartSquare(13 * slot));
        EXPECT_EQ(StartSquareSlot(13 * slot), slot);
        EXPECT_TRUE(IsStarSquare(13 * slot + 8));
        // The walk is made of neighbouring squares up to the home stretch's last square.
        for (int entry = 0; entry < 55; ++entry)
            EXPECT_FLOAT_EQ(Chebyshev(PathSquare(slot, entry), PathSquare(slot, entry + 1)), 1.0f) << entry;
        // The last step is left out of the neighbour check above, since the final position only
        // has to lie within the middle 3 x 3 cells.
        Point home = PathSquare(slot, 56);
        EXPECT_GT(home.x, 6);
        EXPECT_LT(home.x, 9);
        EXPECT_GT(home.y, 6);
        EXPECT_LT(home.y, 9);
    }
    // Slot 0, the local player, has the bottom-left yard.
    EXPECT_LT(YardSpot(0, 0).x, 6);
    EXPECT_GT(YardSpot(0, 0).y, 9);
}

TEST(BoardGeometry, CentredPositionsPointUp) {
    // The board's origin is its top-left corner with y down; centred coordinates start in the
    // middle with y up. On a 750 wide board the corner therefore maps to (-375, 375).
    Point topLeft = BoardToCentred({0, 0}, 750);
    EXPECT_FLOAT_EQ(topLeft.x, -375);
    EXPECT_FLOAT_EQ(topLeft.y, 375);
}

// Compares the colour channels only; alpha is ignored.
bool CloseTo(Rgba a, Rgba b, float tolerance) {
    return std::abs(a.r - b.r) < tolerance && std::abs(a.g - b.g) < tolerance &&
           std::abs(a.b - b.b) < tolerance;
}

TEST(BoardArt, SlotColoursSitWhereTheGeometrySaysTheyDo) {
    const int size = 300;
    Pixmap board = PaintBoard(size);
    float unit = float(size) / kBoardCells;
    // Turns a position in board cells into a pixel. The offsets are in cells too and move the
    // sample off whatever is drawn at the centre.
    auto at = [&](Point cell, float dx = 0, float dy = 0) {
        return board.At(int((cell.x + dx) * unit), int((cell.y + dy) * unit));
    };
    for (int slot = 0; slot < 4; ++slot) {
        SCOPED_TRACE(slot);
        Rgba colour = kSlotColours[std::size_t(slot)];
        // Tolerances leave room for shading: the start square and home stretch must be close to
        // the slot's colour, while the yard spot may differ more.
        EXPECT_TRUE(CloseTo(at(PathSquare(slot, 0), 0.3f, 0.3f), colour, 0.15f)); // beside the arrow
        EXPECT_TRUE(CloseTo(at(PathSquare(slot, 53)), colour, 0.15f));
        EXPECT_TRUE(CloseTo(at(YardSpot(slot, 0), 0.4f, 0.4f), colour, 0.25f));
    }
    EXPECT_TRUE(CloseTo(at(TrackSquare(3)), Rgba{1, 1, 1, 1}, 0.05f));
}

TEST(Art, EveryPictureHasSomethingDrawnAndATransparentCorner) {
    struct Case {
        const char* name;
        Pixmap picture;
    };
    // Each case owns its picture, and the name only labels failures. A new kind of picture has to
    // be added here to be covered.
    std::vector<Case> cases;
    cases.push_back({"pawn", PaintPawn(64)});
    cases.push_back({"joint", PaintPawnJoint(64)});
    cases.push_back({"highlight", PaintPawnHighlight(64)});
    cases.push_back({"coin", PaintCoin(64)});
    cases.push_back({"gem", PaintGem(64)});
    cases.push_back({"crown", PaintCrown(64)});
    cases.push_back({"lock", PaintLock(64)});
    cases.push_back({"bubble", PaintSpeechBubble(120, 60)});
    cases.push_back({"arrow", PaintArrow(48)});
    cases.push_back({"ring", PaintRing(64, 8)});
    for (int v = 1; v <= 6; ++v)
        cases.push_back({"dice face", PaintDiceFace(64, v)});
    for (int f = 0; f < kDiceRollFrames; ++f)
        cases.push_back({"dice roll", PaintDiceRollFrame(64, f)});
    for (int i = 0; i < kAvatarCount; ++i)
        cases.push_back({"avatar", PaintAvatar(64, i)});
    for (int pack = 0; pack < kEmojiPacks; ++pack)
        for (int i = 0; i < kEmojiPerPack; ++i)
            cases.push_back({"emoji", PaintEmoji(48, pack, i)});
    for (int place = 1; place <= 4; ++place)
        cases.push_back({"place", PaintPlace(64, place)});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int opaque = 0;
        // Starts at 3 and steps by 4 to visit just the alpha bytes. More than a twentieth of the
        // pixels must be nearly opaque: for 64 x 64 that is over 204 of 4096.
        for (std::size_t i = 3; i < c.picture.rgba.size(); i += 4)
            opaque += c.picture.rgba[i] > 200;
        EXPECT_GT(opaque, int(c.picture.rgba.size() / 4 / 20));
        // A painted background would fill this corner, so exact zero shows that the picture can be
        // laid over others.
        EXPECT_EQ(c.picture.At(0, 0).a, 0.0f);
    }
}

// Both pictures of a pair have the same size, so unequal buffers mean different pixels. It catches
// an index or value that is ignored when painting.
TEST(Art, PicturesThatLookAlikeAreStillDistinct) {
    EXPECT_NE(PaintAvatar(48, 0).rgba, PaintAvatar(48, 1).rgba);
    EXPECT_NE(PaintEmoji(48, 0, 0).rgba, PaintEmoji(48, 0, 1).rgba);
    EXPECT_NE(PaintEmoji(48, 0, 0).rgba, PaintEmoji(48, 1, 0).rgba);
    EXPECT_NE(PaintDiceFace(48, 2).rgba, PaintDiceFace(48, 3).rgba);
    EXPECT_NE(PaintPlace(48, 1).rgba, PaintPlace(48, 2).rgba);
}

TEST(Sounds, EverySoundIsAudibleShortAndStartsAndEndsSilent) {
    for (SoundId id : kAllSounds) {
        SCOPED_TRACE(std::string(SoundName(id)));
        std::vector<float> pcm = SynthesizeSound(id);
        // Must stop the test on failure, because front() and back() below are undefined on an
        // empty vector.
        ASSERT_FALSE(pcm.empty());
        EXPECT_LT(pcm.size(), std::size_t(2 * kSampleRate));
        float peak = 0;
        for (float v : pcm)
            peak = std::max(peak, std::abs(v));
        // Bounds the loudness from both sides: below 0.1 counts as inaudible, and above 1.0 would
        // leave the sample range.
        EXPECT_GT(peak, 0.1f);
        EXPECT_LE(peak, 1.0f);
        EXPECT_LT(std::abs(pcm.front()), 0.01f);
        EXPECT_LT(std::abs(pcm.back()), 0.01f);
    }
}

} // namespace
} // namespace dc::assets
