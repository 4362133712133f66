#pragma once

#include <string>

namespace dc {

// The device clipboard. In a windowed client (SDL video running) it is the desktop's
// clipboard; in a headless one it is this device's own text, so that several devices in
// one process do not share it.
class Clipboard {
public:
    void SetText(const std::string& text);
    std::string GetText() const;

private:
    std::string text_;
};

} // namespace dc
