#include "harness/RecordFiles.h"

#include <fstream>

namespace dc {

std::filesystem::path NewestMatchRecord(const std::filesystem::path& dataFolder) {
    std::filesystem::path newest;
    for (const auto& entry : std::filesystem::directory_iterator(dataFolder / "client" / "matches"))
        if (newest.empty() || entry.path().filename() > newest.filename()) newest = entry.path();
    return newest;
}

std::vector<std::string> ReadLines(const std::filesystem::path& file) {
    std::ifstream in(file);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

} // namespace dc
