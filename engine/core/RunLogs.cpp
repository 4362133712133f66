/*
 * Keeps a numbered series of log files, one for each run, and prints log lines to standard error.
 */
#include "engine/core/RunLogs.h"

#include "engine/core/Log.h"

#include <iostream>

namespace dc {

namespace {

std::filesystem::path RunLog(const std::filesystem::path& folder, const std::string& stem, int age) {
    return folder / (age == 0 ? stem + ".log" : stem + "." + std::to_string(age) + ".log");
}

} // namespace

std::filesystem::path RotateRunLogs(const std::filesystem::path& folder, const std::string& stem, int keep) {
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    if (error) return {};
    // The oldest file goes first. Moving then runs from old to new, so each target name is already
    // free: with keep = 5, 4 is removed, then 3 becomes 4, and so on up to the unnumbered file.
    std::filesystem::remove(RunLog(folder, stem, keep - 1), error);
    for (int age = keep - 2; age >= 0; --age)
        if (std::filesystem::exists(RunLog(folder, stem, age), error))
            std::filesystem::rename(RunLog(folder, stem, age), RunLog(folder, stem, age + 1), error);
    return RunLog(folder, stem, 0);
}

void ShowOnConsole(Log& log, bool verbose) {
    log.AddSink([](const LogLine& line) { std::cerr << line.text << '\n'; },
                verbose ? LogLevel::Info : LogLevel::Warning);
}

} // namespace dc
