/*
 * Runs RunOfflineEntry end to end and judges it from outside: by its exit code, by what it prints
 * and by the match record left in the data folder. One suite lets the computer play each
 * combination of mode and seats, the other feeds a script that passes and then one that must fail.
 * Each test works in a temporary folder made by its fixture.
 */
#include "app/dev/OfflineEntry.h"
#include "app/scenes/SceneArt.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <stdexcept>
#include <string>

namespace dc {
namespace {

// Whole offline matches through the development entry: embedded back-end on loopback, guest
// login, the real scene, computer seats and an automatic local player, to the finish window.
// A fresh folder of its own for each test, removed afterwards.
class EntryFolder {
protected:
    // mkdtemp replaces the six X characters inside the string itself, so the pattern is the path
    // of the new folder afterwards.
    static std::filesystem::path MakeFolder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "dc-offline-entry-XXXXXX").string();
        if (!mkdtemp(pattern.data())) throw std::runtime_error("no temporary folder");
        return pattern;
    }

    std::filesystem::path folder = MakeFolder();
    ~EntryFolder() { std::filesystem::remove_all(folder); }
};

class OfflineEntry : public ::testing::TestWithParam<std::tuple<MyGameMode, int>>, protected EntryFolder {};
class OfflineEntryScript : public ::testing::Test, protected EntryFolder {};

// Returns an empty string for a file that is missing or empty. A newline at the end of the file
// adds no empty last line, as getline reports none after it.
std::string LastLine(const std::filesystem::path& file) {
    std::ifstream in(file);
    std::string line, last;
    while (std::getline(in, line))
        last = line;
    return last;
}

TEST_P(OfflineEntry, RunsToTheFinishWindow) {
    const auto [mode, seats] = GetParam();
    OfflineEntryOptions options;
    options.mode = mode;
    options.seats = seats;
    options.stake = 100;
    options.dataFolder = folder;
    BlankArt art;
    std::ostringstream out;
    ASSERT_EQ(RunOfflineEntry(options, art, out), 0) << out.str();

    const std::string shown = out.str();
    // With a stake of 100, two seats give a first prize of 200 and four seats 300.
    const int prize = seats == 2 ? 200 : 300;
    EXPECT_NE(shown.find("prizes: " + std::to_string(prize)), std::string::npos) << shown;
    EXPECT_NE(shown.find(std::to_string(seats) + ". "), std::string::npos) << shown; // every seat placed

    // The match record ends with its end line.
    std::filesystem::path record;
    // A missing matches folder throws here; an empty one leaves the path empty for the assertion
    // below to catch.
    for (const auto& entry : std::filesystem::directory_iterator(folder / "client" / "matches"))
        record = entry.path();
    ASSERT_FALSE(record.empty());
    EXPECT_NE(LastLine(record).find("\"e\":\"end\""), std::string::npos) << LastLine(record);
}

TEST_F(OfflineEntryScript, RunsAScriptAgainstTheMatch) {
    const int seats = 4;
    const std::filesystem::path script = folder / "match.script";
    const std::string prize = seats == 2 ? "200" : "300";
    // With four seats the first command waits for the text 300. The stream is a temporary that
    // closes at the end of the statement, so the file is complete before the entry reads it.
    std::ofstream(script) << "until Canvas/FirstPrizeObject/Text text=" << prize << " 5\n"
                          << "expect-log \"Waiting for players\"\n";
    OfflineEntryOptions options;
    options.seats = seats;
    options.stake = 100;
    options.dataFolder = folder;
    options.script = script;
    BlankArt art;
    std::ostringstream out;
    EXPECT_EQ(RunOfflineEntry(options, art, out), 0) << out.str();

    std::ofstream(script) << "expect-text Canvas/FirstPrizeObject/Text 1\n";
    EXPECT_EQ(RunOfflineEntry(options, art, out), 1);
    EXPECT_NE(out.str().find("match.script:1:"), std::string::npos) << out.str();
}

// Three modes times two seat counts make six matches.
INSTANTIATE_TEST_SUITE_P(Matches, OfflineEntry,
                         ::testing::Combine(::testing::Values(MyGameMode::Classic, MyGameMode::Master,
                                                              MyGameMode::Quick),
                                            ::testing::Values(2, 4)));

} // namespace
} // namespace dc
