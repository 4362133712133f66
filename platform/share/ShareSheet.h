#pragma once

#include "platform/clipboard/Clipboard.h"

#include <filesystem>
#include <functional>
#include <string>

namespace dc {

// Desktop stand-in for the phone's share sheet: the shared text goes to the clipboard, where
// the player can paste it anywhere, and one log line records what was shared (with the file,
// for a shared picture).
class ShareSheet {
public:
    using LogLine = std::function<void(const std::string&)>;

    ShareSheet(Clipboard& clipboard, LogLine log) : clipboard_(clipboard), log_(std::move(log)) {}

    void ShareText(const std::string& title, const std::string& text);
    void ShareFile(const std::string& title, const std::string& text, const std::filesystem::path& file);
    const std::string& lastShared() const { return lastShared_; }
    const std::filesystem::path& lastSharedFile() const { return lastSharedFile_; }

private:
    Clipboard& clipboard_;
    LogLine log_;
    std::string lastShared_;
    std::filesystem::path lastSharedFile_;
};

} // namespace dc
