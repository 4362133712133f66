// The first run in a real window (under Xvfb when it is installed, SDL's offscreen driver
// otherwise): the splash, the arrival, and after the menu's switch-user the login canvas, whose
// guest button leads to the menu again.
#include <SDL2/SDL.h>
#include <SDL2/SDL_image.h>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <unistd.h>

namespace dc {
namespace {

namespace fs = std::filesystem;

struct Rgb {
    int r = 0, g = 0, b = 0;
};

// A screenshot, read at canvas points (720 x 1280, y down).
struct Picture {
    SDL_Surface* surface = nullptr;
    explicit Picture(const fs::path& file) {
        if (SDL_Surface* loaded = IMG_Load(file.string().c_str())) {
            surface = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGBA32, 0);
            SDL_FreeSurface(loaded);
        }
    }
    ~Picture() { SDL_FreeSurface(surface); }
    Rgb At(float canvasX, float canvasY) const {
        const int x = int(canvasX * float(surface->w) / 720), y = int(canvasY * float(surface->h) / 1280);
        const auto* px = static_cast<Uint8*>(surface->pixels) + y * surface->pitch + x * 4;
        return {px[0], px[1], px[2]};
    }
};

// The buttons' blue (47, 107, 223) and the panels' white, give or take shading.
bool IsButtonBlue(Rgb c) {
    return std::abs(c.r - 47) + std::abs(c.g - 107) + std::abs(c.b - 223) < 60;
}
bool IsWhite(Rgb c) {
    return c.r > 220 && c.g > 220 && c.b > 220;
}

bool OnPath(const std::string& program) {
    return std::system(("command -v " + program + " >/dev/null 2>&1").c_str()) == 0;
}

TEST(LoginWindow, TheFirstRunShowsTheSplashArrivesAndTheLoginCanvasLeadsBack) {
    const fs::path folder = fs::temp_directory_path() / ("dc_login_window_" + std::to_string(::getpid()));
    fs::remove_all(folder);
    fs::create_directories(folder);
    const fs::path splash = folder / "splash.png", arrival = folder / "arrival.png",
                   login = folder / "login.png";
    {
        std::ofstream script(folder / "login.txt");
        script << "until Canvas/SplashCanvas active 20\n"
               << "screenshot " << splash.string() << "\n"
               << "until Canvas/TopBar/PlayerName active 30\n"
               << "screenshot " << arrival.string() << "\n"
               << "click Canvas/Menu/SwitchUserButton\n"
               << "until Canvas/LoginCanvas active 20\n"
               << "screenshot " << login.string() << "\n"
               << "click Canvas/LoginCanvas/Panel/GuestLoginButton\n"
               << "until Canvas/TopBar/PlayerName active 30\n";
    }
    std::ostringstream command;
    command << "SDL_AUDIODRIVER=dummy SDL_RENDER_DRIVER=software timeout 120 ";
    if (OnPath("xvfb-run"))
        command << "xvfb-run -a -s '-screen 0 1280x1400x24' ";
    else
        command << "SDL_VIDEODRIVER=offscreen ";
    command << DICECOURT_BINARY << " --data " << (folder / "data").string() << " --script "
            << (folder / "login.txt").string() << " > " << (folder / "out.txt").string() << " 2>&1";
    const int status = std::system(command.str().c_str());
    std::ifstream outFile(folder / "out.txt");
    const std::string output((std::istreambuf_iterator<char>(outFile)), std::istreambuf_iterator<char>());
    ASSERT_EQ(status, 0) << output;

    Picture first(splash), menu(arrival), choice(login);
    ASSERT_NE(first.surface, nullptr) << IMG_GetError();
    ASSERT_NE(menu.surface, nullptr) << IMG_GetError();
    ASSERT_NE(choice.surface, nullptr) << IMG_GetError();
    // The splash's row of dice: the two's face is white in its middle.
    EXPECT_TRUE(IsWhite(first.At(216, 950)));
    // The login canvas: its white panel and the guest button's blue left of its label.
    EXPECT_TRUE(IsWhite(choice.At(75, 450)));
    EXPECT_TRUE(IsButtonBlue(choice.At(135, 710)));
    // The menu: no login panel, and the green quick-game button.
    EXPECT_FALSE(IsWhite(menu.At(75, 450)));
    const Rgb quickGame = menu.At(360, 400);
    EXPECT_TRUE(quickGame.g > quickGame.r + 40 && quickGame.g > quickGame.b + 40);
    fs::remove_all(folder);
}

} // namespace
} // namespace dc
