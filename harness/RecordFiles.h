#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace dc {

// The match records a dicecourt process keeps in its data folder, for process tests.

// The newest record file in the client's data folder (empty when it holds none).
std::filesystem::path NewestMatchRecord(const std::filesystem::path& dataFolder);
// How many matches the client recorded.
int RecordCount(const std::filesystem::path& dataFolder);
// The lines of a text file (a match record).
std::vector<std::string> ReadLines(const std::filesystem::path& file);

} // namespace dc
