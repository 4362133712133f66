// The client in a real window (under Xvfb when it is installed, SDL's offscreen driver otherwise),
// driven by scripts of taps at screen positions; the screenshots' pixels show what a player sees.
#include "app/assets/Art.h"
#include "app/assets/BoardGeometry.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_image.h>
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <vector>

namespace dc {
namespace {

namespace fs = std::filesystem;

// Where the match scene puts the board: 700 canvas units wide, centred on the 720 x 1280 canvas.
constexpr float kBoardSize = 700;
constexpr float kCell = kBoardSize / assets::kBoardCells;
// The local player's dice (slot 0) and the prompt between the buttons under the board.
constexpr float kDiceX = 280, kDiceY = 1110;
constexpr float kPromptY = 1230;
const assets::Rgba kWhite{1, 1, 1, 1};

struct Picture {
    SDL_Surface* surface = nullptr;
    explicit Picture(const fs::path& file) {
        if (SDL_Surface* loaded = IMG_Load(file.string().c_str())) {
            surface = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGBA32, 0);
            SDL_FreeSurface(loaded);
        }
    }
    ~Picture() { SDL_FreeSurface(surface); }
    // The colour at a point of the canvas (720 x 1280, y down).
    assets::Rgba At(float canvasX, float canvasY) const {
        int x = int(canvasX * float(surface->w) / 720), y = int(canvasY * float(surface->h) / 1280);
        auto* px = static_cast<Uint8*>(surface->pixels) + y * surface->pitch + x * 4;
        return assets::FromBytes(px[0], px[1], px[2]);
    }
    // A board point (in cells) on the canvas.
    assets::Rgba AtCell(assets::Point cell) const {
        assets::Point c = assets::BoardToCentred(cell, kBoardSize);
        return At(360 + c.x, 640 - c.y);
    }
};

float Distance(assets::Rgba a, assets::Rgba b) {
    return std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b);
}

int NearestSlotColour(assets::Rgba c) {
    int best = 0;
    for (int slot = 1; slot < 4; ++slot)
        if (Distance(c, assets::kSlotColours[std::size_t(slot)]) <
            Distance(c, assets::kSlotColours[std::size_t(best)]))
            best = slot;
    return best;
}

bool Dark(assets::Rgba c) {
    return c.r + c.g + c.b < 1.2f;
}

// Washed out: no channel far below the others.
bool Pale(assets::Rgba c) {
    return std::min({c.r, c.g, c.b}) > 0.6f;
}

// The corner of a slot's yard, away from the pawns.
assets::Point YardCorner(int slot) {
    assets::Point spot = assets::YardSpot(slot, 0), opposite = assets::YardSpot(slot, 3);
    return {spot.x + (spot.x - opposite.x) * 0.8f, spot.y + (spot.y - opposite.y) * 0.8f};
}

// The middle of a yard's outer band on one side, away from its pawns and farther than the turn's
// shake of the canvas (8 canvas units either way) from the band's edges.
assets::Point YardBand(int slot) {
    const assets::Point first = assets::YardSpot(slot, 0), second = assets::YardSpot(slot, 1);
    const assets::Point last = assets::YardSpot(slot, 3);
    const float middleX = (first.x + last.x) / 2, middleY = (first.y + last.y) / 2;
    return {middleX + (first.x - second.x) * 1.25f, middleY + (first.y - second.y) * 1.25f};
}

bool OnPath(const std::string& program) {
    std::string command = "command -v " + program + " >/dev/null 2>&1";
    return std::system(command.c_str()) == 0;
}

class WindowedClient : public ::testing::Test {
protected:
    void SetUp() override {
        folder =
            fs::temp_directory_path() / ("dc_window_e2e_" + std::to_string(::getpid()) + "_" +
                                         ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(folder);
        fs::create_directories(folder);
    }
    void TearDown() override {
        if (!HasFailure()) fs::remove_all(folder);
    }

    // Runs the client with `arguments` and a script of these lines; true when it ended well.
    bool Run(const std::string& arguments, const std::vector<std::string>& script) {
        std::ofstream file(folder / "play.txt");
        for (const std::string& line : script)
            file << line << "\n";
        file.close();
        std::ostringstream command;
        command << "SDL_AUDIODRIVER=dummy SDL_RENDER_DRIVER=software timeout 120 ";
        if (OnPath("xvfb-run"))
            command << "xvfb-run -a -s '-screen 0 1280x1400x24' ";
        else
            command << "SDL_VIDEODRIVER=offscreen ";
        // --verbose: the checks read log lines, which a quiet console keeps in the log file.
        command << DICECOURT_BINARY << " --verbose " << arguments << " --data " << (folder / "data").string()
                << " --script " << (folder / "play.txt").string() << " > " << (folder / "out.txt").string()
                << " 2>&1";
        int status = std::system(command.str().c_str());
        std::ifstream outFile(folder / "out.txt");
        output.assign(std::istreambuf_iterator<char>(outFile), std::istreambuf_iterator<char>());
        return status == 0;
    }
    fs::path Shot(const std::string& name) const { return folder / (name + ".png"); }
    std::string TakeShot(const std::string& name) const { return "screenshot " + Shot(name).string(); }

    fs::path folder;
    std::string output;
};

// Dark pixels down the middle of the local dice: the "TAP TO ROLL" label (a six has its pips in
// the outer columns only).
int DarkInTheDiceMiddle(const Picture& picture) {
    int dark = 0;
    for (float y = kDiceY - 20; y <= kDiceY + 20; y += 2)
        for (float x = kDiceX - 6; x <= kDiceX + 6; x += 2)
            dark += Dark(picture.At(x, y));
    return dark;
}

// Points just outside pawn 0's yard spot, towards its neighbours, where a move marker's ring lies.
std::vector<assets::Point> AroundFirstPawn() {
    std::vector<assets::Point> points;
    const assets::Point spot = assets::YardSpot(0, 0), right = assets::YardSpot(0, 1),
                        below = assets::YardSpot(0, 2);
    for (float r = 0.8f; r <= 1.15f; r += 0.05f) {
        const float dx = (right.x - spot.x) / 2, dy = (below.y - spot.y) / 2; // one cell each
        points.push_back({spot.x + dx * r, spot.y});
        points.push_back({spot.x, spot.y + dy * r});
    }
    return points;
}

int InSlotColour(const Picture& picture, const std::vector<assets::Point>& points, int slot) {
    int count = 0;
    for (assets::Point p : points) {
        const assets::Rgba c = picture.AtCell(p);
        count += Distance(c, kWhite) > 0.6f && NearestSlotColour(c) == slot;
    }
    return count;
}

TEST_F(WindowedClient, OffersTheMovablePawnsAfterASixAndMovesTheChosenOne) {
    // Seed 6 gives the local player a six on the first roll; all four pawns may then leave the
    // yard, so the tap on pawn 0 chooses it. Positions are canvas units: the local dice, then
    // the pawn in its yard. The turn's vibration shakes the canvas for a quarter second first.
    ASSERT_TRUE(Run("--offline Classic --seats 4 --seed 6",
                    {"until Player0/Dice/Arrow active 60", "wait 0.3", TakeShot("before"),
                     "click-at 280 1110", "until GameSpecific/Pawn0-0/Highlight active 10", "wait 0.2",
                     TakeShot("choose"), "click-at 103 803", "wait 1.5", TakeShot("moved")}))
        << output;
    EXPECT_NE(output.find("Renderer: software"), std::string::npos);

    Picture start(Shot("before")), choose(Shot("choose")), after(Shot("moved"));
    ASSERT_NE(start.surface, nullptr) << IMG_GetError();
    ASSERT_NE(choose.surface, nullptr) << IMG_GetError();
    ASSERT_NE(after.surface, nullptr) << IMG_GetError();
    // The four slot colours at their yards.
    for (int slot = 0; slot < 4; ++slot) {
        const assets::Point corner = YardCorner(slot);
        EXPECT_EQ(NearestSlotColour(start.AtCell(corner)), slot) << "yard of slot " << slot;
        EXPECT_EQ(NearestSlotColour(after.AtCell(corner)), slot) << "yard of slot " << slot;
    }
    // Before its first roll the local dice reads "TAP TO ROLL"; the six it rolled then stays.
    EXPECT_GT(DarkInTheDiceMiddle(start), 5);
    EXPECT_EQ(DarkInTheDiceMiddle(after), 0);
    // The prompt under the board, in the local player's colour, asks for a choice.
    EXPECT_EQ(NearestSlotColour(choose.At(222, kPromptY)), 0);
    EXPECT_LT(Distance(choose.At(222, kPromptY), assets::kSlotColours[0]), 0.3f);
    // After the six the movable pawns carry a ring in the seat's colour on the white yard.
    const std::vector<assets::Point> around = AroundFirstPawn();
    EXPECT_EQ(InSlotColour(start, around, 0), 0);
    EXPECT_GE(InSlotColour(choose, around, 0), 4);
    // The local pawn left its yard spot and stands on slot 0's start square, over the white arrow.
    assets::Point startSquare = assets::PathSquare(0, 0);
    EXPECT_LT(Distance(start.AtCell(startSquare), kWhite), 0.3f);
    EXPECT_GT(Distance(after.AtCell(startSquare), kWhite), 0.6f);
    EXPECT_EQ(NearestSlotColour(after.AtCell(startSquare)), 0);
    EXPECT_GT(Distance(start.AtCell(assets::YardSpot(0, 0)), after.AtCell(assets::YardSpot(0, 0))), 0.3f);
    // The other pawns stayed where they were.
    EXPECT_LT(Distance(start.AtCell(assets::YardSpot(0, 1)), after.AtCell(assets::YardSpot(0, 1))), 0.1f);
}

// A whole two-seat Quick match played by the computer on both seats, fifty times as fast.
TEST_F(WindowedClient, ATwoSeatMatchEndsWithTheLocalPlayersResult) {
    ASSERT_TRUE(Run("--offline Quick --seats 2 --seed 5 --autoplay --time-scale 50",
                    {"wait 0.5", TakeShot("start"), "until GameFinishWindow/Window active 100", "wait 0.3",
                     TakeShot("results")}))
        << output;
    Picture start(Shot("start")), results(Shot("results"));
    ASSERT_NE(start.surface, nullptr) << IMG_GetError();
    ASSERT_NE(results.surface, nullptr) << IMG_GetError();
    // The yards without a seat (slots 1 and 3 face nobody) are washed out; the others are not.
    // At fifty times the speed the shot may well catch the canvas shaking for a turn.
    for (int slot = 0; slot < 4; ++slot)
        EXPECT_EQ(Pale(start.AtCell(YardBand(slot))), slot == 1 || slot == 3) << "yard of slot " << slot;
    // The window holds two rows: white down to its buttons, the dimmed match below it, where a
    // four-row window would still be.
    EXPECT_LT(Distance(results.At(360, 900), kWhite), 0.1f);
    EXPECT_GT(Distance(results.At(360, 1000), kWhite), 1.0f);
    // The local player's row is highlighted, and the headline tells that row's place.
    const float rowY[2] = {520, 670};
    const assets::Rgba highlight = assets::FromBytes(255, 230, 120);
    int localRow = -1;
    for (int row = 0; row < 2; ++row)
        if (Distance(results.At(360, rowY[row] + 58), highlight) < 0.15f) localRow = row;
    ASSERT_NE(localRow, -1);
    EXPECT_LT(Distance(results.At(360, rowY[1 - localRow] + 58), kWhite), 0.1f);
    EXPECT_NE(output.find(localRow == 0 ? "Results: You won!" : "Results: 2nd place"), std::string::npos)
        << output.substr(output.size() > 3000 ? output.size() - 3000 : 0);
}

// Where the clip's white die is along the middle row of the menu's promotion slot (576 x 180,
// centred at 360, 1180): the mean of its columns, or -1 when no white shows there.
float DieInTheSlot(const Picture& picture) {
    float sum = 0;
    int count = 0;
    for (float x = 72; x < 648; x += 2) {
        assets::Rgba c = picture.At(x, 1180);
        if (c.r > 0.9f && c.g > 0.9f && c.b > 0.9f) sum += x, ++count;
    }
    return count >= 10 ? sum / float(count) : -1;
}

TEST_F(WindowedClient, TheMenusPromotionSlotPlaysTheServedClip) {
    ASSERT_TRUE(Run("--menu", {"until Canvas/Menu/PromotionSlot/AdsButton/AdsVideo active 20", "wait 0.5",
                               TakeShot("clip-early"), "wait 0.5", TakeShot("clip-later")}))
        << output;
    EXPECT_NE(output.find("开始播放"), std::string::npos) << output;
    Picture early(Shot("clip-early")), later(Shot("clip-later"));
    ASSERT_TRUE(early.surface && later.surface);
    float before = DieInTheSlot(early), after = DieInTheSlot(later);
    ASSERT_GE(before, 0);
    ASSERT_GE(after, 0);
    // The die rolls across the slot: half a second later it is elsewhere.
    EXPECT_GT(std::abs(after - before), 20);
}

} // namespace
} // namespace dc
