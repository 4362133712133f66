#pragma once

#include "engine/core/Component.h"

#include <string>

namespace dc {

class Text;
class World;

// Desktop stand-in for the phone's system toast: a line of text over everything for two
// seconds (short) or three and a half (long), and a log line "Toast: <text>".
class SystemToast : public Component {
public:
    static constexpr int kShort = 0;
    static constexpr int kLong = 1;

    // The world's toast, created on first use on the persistent object "SystemToast".
    static SystemToast& Of(World& world);

    // A new toast replaces the one on screen.
    void Show(const std::string& text, int length);
    bool visible() const;
    const std::string& text() const;

private:
    GameObject* panel_ = nullptr;
    Text* label_ = nullptr;
};

} // namespace dc
