/*
 * Finds, counts and reads match records, listing the client/matches folder afresh on each call.
 */
#include "harness/RecordFiles.h"

#include <fstream>
#include <iterator>

namespace dc {

namespace fs = std::filesystem;

namespace {

fs::path MatchesFolder(const fs::path& dataFolder) {
    return dataFolder / "client" / "matches";
}

} // namespace

// Newest means the greatest file name, not the latest write time. Directory order is unspecified,
// so all entries are compared.
fs::path NewestMatchRecord(const fs::path& dataFolder) {
    fs::path newest;
    for (const auto& entry : fs::directory_iterator(MatchesFolder(dataFolder)))
        if (newest.empty() || entry.path().filename() > newest.filename()) newest = entry.path();
    return newest;
}

// Counts every entry, whatever its type. A missing folder throws instead of giving 0.
int RecordCount(const fs::path& dataFolder) {
    return int(std::distance(fs::directory_iterator(MatchesFolder(dataFolder)), fs::directory_iterator()));
}

std::vector<std::string> ReadLines(const fs::path& file) {
    std::ifstream in(file);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

} // namespace dc
