// The client in a real window (under Xvfb when it is installed, SDL's offscreen
// driver otherwise): a script rolls the dice and moves a pawn by taps at screen
// positions, and the screenshots show the board and the moved pawn.
#include "app/assets/Art.h"
#include "app/assets/BoardGeometry.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_image.h>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>

namespace dc {
namespace {

namespace fs = std::filesystem;

// Where the match scene puts the board: 700 canvas units wide, centred on the 720 x 1280 canvas.
constexpr float kBoardSize = 700;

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

bool OnPath(const std::string& program) {
    std::string command = "command -v " + program + " >/dev/null 2>&1";
    return std::system(command.c_str()) == 0;
}

TEST(WindowedClient, RollsMovesAPawnAndShowsTheBoard) {
    fs::path folder = fs::temp_directory_path() / ("dc_window_e2e_" + std::to_string(::getpid()));
    fs::remove_all(folder);
    fs::create_directories(folder);
    fs::path before = folder / "before.png", moved = folder / "moved.png";
    {
        // Seed 6 gives the local player a six on the first roll; all four pawns may then leave the
        // yard, so the tap on pawn 0 chooses it. Positions are canvas units: the local dice, then
        // the pawn in its yard.
        std::ofstream script(folder / "play.txt");
        script << "until Player0/Dice/Arrow active 60\n"
               << "screenshot " << before.string() << "\n"
               << "click-at 280 1110\n"
               << "until GameSpecific/Pawn0-0/Highlight active 10\n"
               << "click-at 103 803\n"
               << "wait 1.5\n"
               << "screenshot " << moved.string() << "\n";
    }
    std::ostringstream command;
    command << "SDL_AUDIODRIVER=dummy SDL_RENDER_DRIVER=software timeout 120 ";
    if (OnPath("xvfb-run"))
        command << "xvfb-run -a -s '-screen 0 1280x1400x24' ";
    else
        command << "SDL_VIDEODRIVER=offscreen ";
    command << DICECOURT_BINARY << " --offline Classic --seats 4 --seed 6 --data "
            << (folder / "data").string() << " --script " << (folder / "play.txt").string() << " > "
            << (folder / "out.txt").string() << " 2>&1";
    int status = std::system(command.str().c_str());
    std::ifstream outFile(folder / "out.txt");
    std::string output((std::istreambuf_iterator<char>(outFile)), std::istreambuf_iterator<char>());
    ASSERT_EQ(status, 0) << output;

    Picture start(before), after(moved);
    ASSERT_NE(start.surface, nullptr) << IMG_GetError();
    ASSERT_NE(after.surface, nullptr) << IMG_GetError();
    // The four slot colours at their yards: the corner of each yard, away from the pawns.
    for (int slot = 0; slot < 4; ++slot) {
        assets::Point spot = assets::YardSpot(slot, 0), opposite = assets::YardSpot(slot, 3);
        assets::Point corner{spot.x + (spot.x - opposite.x) * 0.8f, spot.y + (spot.y - opposite.y) * 0.8f};
        EXPECT_EQ(NearestSlotColour(start.AtCell(corner)), slot) << "yard of slot " << slot;
        EXPECT_EQ(NearestSlotColour(after.AtCell(corner)), slot) << "yard of slot " << slot;
    }
    // The local pawn left its yard spot and stands on slot 0's start square, over the white arrow.
    assets::Point startSquare = assets::PathSquare(0, 0);
    EXPECT_LT(Distance(start.AtCell(startSquare), {1, 1, 1, 1}), 0.3f);
    EXPECT_GT(Distance(after.AtCell(startSquare), {1, 1, 1, 1}), 0.6f);
    EXPECT_EQ(NearestSlotColour(after.AtCell(startSquare)), 0);
    EXPECT_GT(Distance(start.AtCell(assets::YardSpot(0, 0)), after.AtCell(assets::YardSpot(0, 0))), 0.3f);
    // The other pawns stayed where they were.
    EXPECT_LT(Distance(start.AtCell(assets::YardSpot(0, 1)), after.AtCell(assets::YardSpot(0, 1))), 0.1f);
    fs::remove_all(folder);
}

} // namespace
} // namespace dc
