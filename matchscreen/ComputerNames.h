#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace dc {

// The built-in text resource of computer-player names: one name per line.
std::string_view ComputerNamesText();

// The names of a name resource: its lines, each trimmed of spaces and a carriage return; blank
// lines are skipped.
std::vector<std::string> SplitNameList(std::string_view text);

} // namespace dc
