#pragma once

#include <filesystem>
#include <string>

namespace dc {

class Log;

// The log file of this run in `folder`: "<stem>.log", after the files of earlier runs moved one
// place down ("<stem>.1.log" is the run before); `keep` runs are kept in all, this one included.
// Creates the folder. Returns the path to open; an empty path when the folder cannot be made.
std::filesystem::path RotateRunLogs(const std::filesystem::path& folder, const std::string& stem,
                                    int keep = 5);

// A quiet console: standard error shows the warnings and errors of `log`, or every line when
// `verbose`. (The world's own console output is meant to be off.)
void ShowOnConsole(Log& log, bool verbose);

} // namespace dc
