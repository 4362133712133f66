#pragma once

#include "engine/testing/Driver.h"

#include <filesystem>
#include <iosfwd>
#include <string>
#include <string_view>
#include <vector>

namespace dc {

class World;

// Runs a script of Driver commands, one per line (see docs/architecture.md,
// "Test scripts"). Stops at the first command that fails.
class ScriptRunner {
public:
    struct Result {
        bool ok = true;
        int line = 0; // the failing line, 1-based
        std::string message;
    };

    explicit ScriptRunner(World& world) : world_(world), driver_(world) {}

    Result RunFile(const std::filesystem::path& file);
    Result Run(std::string_view script);
    // Splits a line into words; double quotes group words ("a b"), a
    // backslash escapes the next character inside quotes.
    static std::vector<std::string> Split(std::string_view line, std::string& error);

    // How long `until` waits when the line gives no timeout.
    double defaultTimeout = 10;

private:
    // Empty on success, the failure otherwise.
    std::string Execute(const std::vector<std::string>& words);
    std::string Until(const std::vector<std::string>& words);

    World& world_;
    Driver driver_;
};

// The entries' `--script`: runs the file against the world and writes a failure to `out` as
// FILE:LINE: message. Returns the process's exit status, 0 or 1.
int RunScriptFile(World& world, const std::filesystem::path& file, std::ostream& out);

} // namespace dc
