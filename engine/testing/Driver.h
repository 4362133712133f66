#pragma once

#include "engine/core/Math.h"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace dc {

class GameObject;
class World;

// Drives a world as a player would, for tests and scripts. Paths are
// "A/B/C": the first object named A in hierarchy order below which B/C
// exists ("/A/B" anchors A at a root). Input calls act at once and do not
// run a frame, except that a key is seen in the next frame.
class Driver {
public:
    explicit Driver(World& world) : world_(world) {}

    // Why the last call that returned false failed.
    const std::string& error() const { return error_; }

    // Presses the element at `path` if it is active in the hierarchy and
    // interactable; otherwise nothing happens and false is returned.
    bool Click(std::string_view path);
    // A tap at canvas coordinates (720 x 1280, origin top-left, y down),
    // through hit testing: whatever is drawn on top takes it.
    bool ClickAt(float x, float y);
    // A press at `from`, moved in small steps to `to` and released there, as a finger drags: it
    // scrolls the list under `from`, or is a tap when the release is on the pressed element.
    void Drag(Vector2 from, Vector2 to);
    // Types `text` into the input field at `path` (replacing its text) and
    // ends the edit, as a player would.
    bool Type(std::string_view path, const std::string& text);
    // Presses a key for the next frame ("Escape" is the back key).
    void Key(const std::string& name);

    void Advance(double seconds);
    double AdvanceToNextEvent();

    // The text of the Text or InputField at `path`; nullopt if there is none.
    std::optional<std::string> Text(std::string_view path);
    bool IsActive(std::string_view path);
    bool Exists(std::string_view path);
    bool LogContains(std::string_view text);
    // Saves a screenshot through the world's ScreenshotHook.
    bool Screenshot(const std::filesystem::path& file);

    GameObject* Find(std::string_view path);

private:
    bool Fail(std::string message);
    World& world_;
    std::string error_;
};

} // namespace dc
