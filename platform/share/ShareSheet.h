#pragma once

#include "platform/clipboard/Clipboard.h"

#include <functional>
#include <string>

namespace dc {

// Desktop stand-in for the phone's share sheet: the shared text goes to the clipboard, where
// the player can paste it anywhere, and one log line records what was shared.
class ShareSheet {
public:
    using LogLine = std::function<void(const std::string&)>;

    ShareSheet(Clipboard& clipboard, LogLine log) : clipboard_(clipboard), log_(std::move(log)) {}

    void ShareText(const std::string& title, const std::string& text);
    const std::string& lastShared() const { return lastShared_; }

private:
    Clipboard& clipboard_;
    LogLine log_;
    std::string lastShared_;
};

} // namespace dc
