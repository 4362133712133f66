#pragma once

#include <filesystem>
#include <mutex>
#include <string>

namespace dc {

// The analytics service stand-in: each event is one JSON line in "analytics.jsonl" of the
// world's data folder, with its name and the local time in ticks.
class Analytics {
public:
    Analytics();
    static Analytics& Instance();

    void LogEvent(const std::string& name);
    const std::filesystem::path& file() const { return file_; }

private:
    std::mutex mutex_;
    std::filesystem::path file_;
};

} // namespace dc
