/*
 * Sends log lines to the console, a file, a bounded capture buffer and any number of sinks. The
 * setters change these outputs under mutex_, and those that affect who listens call
 * UpdateListening, so that Write can drop an unheard line before building it. The Debug functions
 * pass their text to the current world's log, or to standard error when the thread has no world.
 */
#include "engine/core/Log.h"

#include "engine/core/Event.h"
#include "engine/core/World.h"

#include <algorithm>
#include <iostream>

namespace dc {

namespace {
const char* LevelTag(LogLevel level) {
    switch (level) {
    case LogLevel::Warning:
        return "[warning] ";
    case LogLevel::Error:
        return "[error] ";
    case LogLevel::Info:
        break;
    }
    return "";
}
} // namespace

Log::Log() = default;

Log::~Log() {
    if (file_) std::fclose(file_);
}

// Sets lowestHeard_ to the lowest level that some output wants; callers hold mutex_. Console, file
// and capture take everything, so any of them gives Info. A single Warning sink alone gives
// Warning, and with no output the result is one above Error, which no level reaches.
void Log::UpdateListening() {
    constexpr int kSilent = static_cast<int>(LogLevel::Error) + 1;
    int lowest = console_ || file_ || captureLimit_ > 0 ? static_cast<int>(LogLevel::Info) : kSilent;
    for (auto& sink : sinks_)
        lowest = std::min(lowest, static_cast<int>(sink.lowest));
    lowestHeard_ = lowest;
}

void Log::Write(LogLevel level, std::string_view text) {
    if (!Hears(level)) return;
    LogLine line{level, std::string(text)};
    // Copies of the matching receivers, to be called once the lock is released. A sink removed in
    // the meantime can therefore still get this line.
    std::vector<std::function<void(const LogLine&)>> sinks;
    {
        std::lock_guard lock(mutex_);
        if (console_) std::cerr << prefix_ << LevelTag(level) << line.text << '\n';
        if (file_) {
            std::fprintf(file_, "%s%s\n", LevelTag(level), line.text.c_str());
            // Flushed line by line, so that what was logged is in the file even if the process
            // ends abruptly.
            std::fflush(file_);
        }
        if (captureLimit_ > 0) {
            captured_.push_back(line);
            // Drops the oldest line: with a limit of 3, the fourth line pushes out the first.
            if (captured_.size() > captureLimit_) captured_.pop_front();
        }
        for (auto& sink : sinks_) {
            if (level >= sink.lowest) sinks.push_back(sink.receive);
        }
    }
    // Sinks run outside the lock so that they may log themselves.
    for (auto& sink : sinks)
        sink(line);
}

void Log::SetConsole(bool on) {
    std::lock_guard lock(mutex_);
    console_ = on;
    UpdateListening();
}

void Log::SetPrefix(std::string prefix) {
    std::lock_guard lock(mutex_);
    prefix_ = std::move(prefix);
}

bool Log::SetFile(const std::filesystem::path& file) {
    std::lock_guard lock(mutex_);
    if (file_) std::fclose(file_);
    // Reset before the new file is tried, so an empty path or a failed open leaves no closed
    // handle behind.
    file_ = nullptr;
    UpdateListening();
    // An empty path means no file, which counts as success.
    if (file.empty()) return true;
    file_ = std::fopen(file.c_str(), "a");
    UpdateListening();
    return file_ != nullptr;
}

void Log::SetCapture(std::size_t maxLines) {
    std::lock_guard lock(mutex_);
    captureLimit_ = maxLines;
    // A limit of 0 empties the buffer and turns capturing off.
    while (captured_.size() > captureLimit_)
        captured_.pop_front();
    UpdateListening();
}

std::uint64_t Log::AddSink(std::function<void(const LogLine&)> sink, LogLevel lowest) {
    std::lock_guard lock(mutex_);
    // Ids count up and aren't reused, so removing an old id can't hit a newer sink.
    sinks_.push_back({++lastSinkId_, lowest, std::move(sink)});
    UpdateListening();
    return lastSinkId_;
}

void Log::RemoveSink(std::uint64_t id) {
    std::lock_guard lock(mutex_);
    std::erase_if(sinks_, [id](const Sink& sink) { return sink.id == id; });
    UpdateListening();
}

std::vector<LogLine> Log::capture() const {
    std::lock_guard lock(mutex_);
    return {captured_.begin(), captured_.end()};
}

// Searches the captured lines only: text logged while capture was off, or already pushed out by
// the limit, isn't found.
bool Log::Contains(std::string_view text) const {
    std::lock_guard lock(mutex_);
    for (auto& line : captured_) {
        if (line.text.find(text) != std::string::npos) return true;
    }
    return false;
}

void Log::ClearCapture() {
    std::lock_guard lock(mutex_);
    captured_.clear();
}

namespace {
void WriteToCurrent(LogLevel level, std::string_view text) {
    if (World* world = World::current()) {
        world->log().Write(level, text);
    } else {
        std::cerr << LevelTag(level) << text << '\n';
    }
}
} // namespace

namespace Debug {
void Log(std::string_view text) {
    WriteToCurrent(LogLevel::Info, text);
}
void LogWarning(std::string_view text) {
    WriteToCurrent(LogLevel::Warning, text);
}
void LogError(std::string_view text) {
    WriteToCurrent(LogLevel::Error, text);
}
bool Hears(LogLevel level) {
    World* world = World::current();
    // Without a world every level is printed to standard error, so the answer is yes.
    return !world || world->log().Hears(level);
}
} // namespace Debug

void ReportListenerError(const std::string& what) {
    Debug::LogError("Exception in a listener: " + what);
}

} // namespace dc
