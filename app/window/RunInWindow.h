#pragma once

// For the window tests: the dicecourt program in a real window (under Xvfb when it is installed,
// SDL's offscreen driver otherwise), driven by a script.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

namespace dc {

struct WindowRun {
    int status = -1;
    std::string output; // standard output and error
};

// Runs `dicecourt ARGUMENTS --data FOLDER/data --script SCRIPT` for at most `timeoutSeconds`,
// with its output in FOLDER/out.txt.
inline WindowRun RunInWindow(const std::string& arguments, const std::filesystem::path& folder,
                             const std::filesystem::path& script, int timeoutSeconds) {
    std::ostringstream command;
    command << "SDL_AUDIODRIVER=dummy timeout " << timeoutSeconds << " ";
    if (std::system("command -v xvfb-run >/dev/null 2>&1") == 0)
        command << "xvfb-run -a -s '-screen 0 1280x1400x24' ";
    else
        command << "SDL_VIDEODRIVER=offscreen ";
    command << DICECOURT_BINARY << " " << arguments << " --data " << (folder / "data").string()
            << " --script " << script.string() << " > " << (folder / "out.txt").string() << " 2>&1";
    WindowRun run;
    run.status = std::system(command.str().c_str());
    std::ifstream out(folder / "out.txt");
    run.output.assign(std::istreambuf_iterator<char>(out), std::istreambuf_iterator<char>());
    return run;
}

} // namespace dc
