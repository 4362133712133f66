#pragma once

#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace dc {

// Keys as components poll them in Update. The window (or the test driver)
// presses a key; it reads as down during the next frame. The back key is
// "Escape".
class Input {
public:
    void PressKey(std::string name) { queued_.push_back(std::move(name)); }
    bool GetKeyDown(std::string_view name) const;

    // The engine's start of a frame.
    void BeginFrame();

private:
    std::vector<std::string> queued_;
    std::set<std::string, std::less<>> down_;
};

} // namespace dc
