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
#include <type_traits>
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
    // The sink receives the lines of level `lowest` and above.
    std::uint64_t AddSink(std::function<void(const LogLine&)> sink, LogLevel lowest = LogLevel::Info);
    void RemoveSink(std::uint64_t id);
    // Whether a line of this level goes anywhere (a line nobody hears costs no lock or copy).
    bool Hears(LogLevel level) const {
        return static_cast<int>(level) >= lowestHeard_.load(std::memory_order_relaxed);
    }

    std::vector<LogLine> capture() const;
    bool Contains(std::string_view text) const;
    void ClearCapture();

private:
    void UpdateListening();

    struct Sink {
        std::uint64_t id;
        LogLevel lowest;
        std::function<void(const LogLine&)> receive;
    };

    mutable std::mutex mutex_;
    std::atomic<int> lowestHeard_{0}; // the lowest level any output takes; above Error when silent
    bool console_ = true;
    std::string prefix_;
    std::FILE* file_ = nullptr;
    std::size_t captureLimit_ = 10000;
    std::deque<LogLine> captured_;
    std::vector<Sink> sinks_;
    std::uint64_t lastSinkId_ = 0;
};

// Unity-style entry points; they write to the current thread's world, or to
// stderr when no world is current.
namespace Debug {
void Log(std::string_view text);
void LogWarning(std::string_view text);
void LogError(std::string_view text);
// Whether a line of this level reaches any output.
bool Hears(LogLevel level);

inline void AppendPart(std::string& line, std::string_view text) {
    line += text;
}
template <class Number>
requires std::is_arithmetic_v<Number>
void AppendPart(std::string& line, Number number) {
    line += std::to_string(number);
}
// Texts and numbers joined into one line, which is built only when someone
// hears it: Debug::Log("Value: ", steps) in a loop costs nothing in a silent world.
template <class... Parts>
void Log(std::string_view first, const Parts&... rest) requires(sizeof...(Parts) > 0) {
    if (!Hears(LogLevel::Info)) return;
    std::string line(first);
    (AppendPart(line, rest), ...);
    Log(line);
}
} // namespace Debug

} // namespace dc
