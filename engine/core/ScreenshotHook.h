#pragma once

#include <filesystem>
#include <functional>
#include <string>

namespace dc {

// Set by the window for its world (world.singleton<ScreenshotHook>()):
// saves what is on screen as a PNG file, or returns false with the reason.
// Headless worlds leave it empty and screenshots fail with a clear message.
struct ScreenshotHook {
    std::function<bool(const std::filesystem::path& file, std::string& error)> take;
};

} // namespace dc
