#pragma once

#include <filesystem>
#include <string>

namespace dc {

// The log file of this run in `folder`: "<stem>.log", after the files of earlier runs moved one
// place down ("<stem>.1.log" is the run before); `keep` runs are kept in all, this one included.
// Creates the folder. Returns the path to open; an empty path when the folder cannot be made.
std::filesystem::path RotateRunLogs(const std::filesystem::path& folder, const std::string& stem,
                                    int keep = 5);

} // namespace dc
