#pragma once

#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

namespace dc {

// The analytics service stand-in: each event is one JSON line in "analytics.jsonl" of the
// world's data folder, with its name and the local time in ticks. A world without a data
// folder keeps its events in memory only.
class Analytics {
public:
    Analytics();
    static Analytics& Instance();

    // The service's start: a "session_start" line naming the channel the application reports.
    void StartSession(const std::string& channel);
    void LogEvent(const std::string& name);
    // The names of the events sent in this run, oldest first.
    std::vector<std::string> events() const;
    const std::filesystem::path& file() const { return file_; }

private:
    void Append(const std::string& name, const std::string& line);

    mutable std::mutex mutex_;
    std::filesystem::path file_;
    std::vector<std::string> events_;
};

} // namespace dc
