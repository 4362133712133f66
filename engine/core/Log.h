#pragma once

#include <atomic>
#include <cstddef>
#include <cstdio>
#include <deque>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace dc {

enum class LogLevel { Info, Warning, Error };

struct LogLine {
    LogLevel level = LogLevel::Info;
    std::string text;
};

// One device's log. Lines go to every sink: the console (stderr), a file and
// the capture that tests read. Any thread may write.
class Log {
public:
    Log();
    ~Log();
    Log(const Log&) = delete;
    Log& operator=(const Log&) = delete;

    void Write(LogLevel level, std::string_view text);
    void Info(std::string_view text) { Write(LogLevel::Info, text); }
    void Warning(std::string_view text) { Write(LogLevel::Warning, text); }
    void Error(std::string_view text) { Write(LogLevel::Error, text); }

    void SetConsole(bool on);
    // Console lines start with this (e.g. the device name in multi-device tests).
    void SetPrefix(std::string prefix);
    // Appends to `file`; an empty path closes it. False if it cannot be opened.
    bool SetFile(const std::filesystem::path& file);
    // Keeps the last `maxLines` lines for capture(); 0 turns capturing off.
    void SetCapture(std::size_t maxLines);
    std::uint64_t AddSink(std::function<void(const LogLine&)> sink);
    void RemoveSink(std::uint64_t id);

    std::vector<LogLine> capture() const;
    bool Contains(std::string_view text) const;
    void ClearCapture();

private:
    void UpdateListening();

    mutable std::mutex mutex_;
    std::atomic<bool> listening_{true}; // any sink at all: a silent log costs nothing
    bool console_ = true;
    std::string prefix_;
    std::FILE* file_ = nullptr;
    std::size_t captureLimit_ = 10000;
    std::deque<LogLine> captured_;
    std::vector<std::pair<std::uint64_t, std::function<void(const LogLine&)>>> sinks_;
    std::uint64_t lastSinkId_ = 0;
};

// Unity-style entry points; they write to the current thread's world, or to
// stderr when no world is current.
namespace Debug {
void Log(std::string_view text);
void LogWarning(std::string_view text);
void LogError(std::string_view text);
} // namespace Debug

} // namespace dc
