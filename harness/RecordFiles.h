#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace dc {

// The newest match record a dicecourt process kept in its data folder.
std::filesystem::path NewestMatchRecord(const std::filesystem::path& dataFolder);

// The lines of a text file (a match record).
std::vector<std::string> ReadLines(const std::filesystem::path& file);

} // namespace dc
