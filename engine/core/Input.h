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
    // Polled every frame by components and almost always with no key down: that case is inline.
    bool GetKeyDown(std::string_view name) const { return !down_.empty() && FindKeyDown(name); }

    // The engine's start of a frame.
    void BeginFrame();

private:
    bool FindKeyDown(std::string_view name) const;

    std::vector<std::string> queued_;
    std::set<std::string, std::less<>> down_;
};

} // namespace dc
