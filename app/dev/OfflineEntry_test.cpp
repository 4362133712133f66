#include "app/dev/OfflineEntry.h"
#include "app/scenes/SceneArt.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <string>

namespace dc {
namespace {

// Whole offline matches through the development entry: embedded back-end on loopback, guest
// login, the real scene, computer seats and an automatic local player, to the finish window.
class OfflineEntry : public ::testing::TestWithParam<std::tuple<MyGameMode, int>> {
protected:
    std::filesystem::path folder =
        std::filesystem::temp_directory_path() /
        ("dc-offline-entry-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
         ::testing::UnitTest::GetInstance()->current_test_info()->name());
    void TearDown() override { std::filesystem::remove_all(folder); }
};

std::string LastLine(const std::filesystem::path& file) {
    std::ifstream in(file);
    std::string line, last;
    while (std::getline(in, line))
        last = line;
    return last;
}

TEST_P(OfflineEntry, RunsToTheFinishWindow) {
    const auto [mode, seats] = GetParam();
    std::filesystem::remove_all(folder);
    OfflineEntryOptions options;
    options.mode = mode;
    options.seats = seats;
    options.stake = 100;
    options.dataFolder = folder;
    BlankArt art;
    std::ostringstream out;
    ASSERT_EQ(RunOfflineEntry(options, art, out), 0) << out.str();

    const std::string shown = out.str();
    const int prize = seats == 2 ? 200 : 300;
    EXPECT_NE(shown.find("prizes: " + std::to_string(prize)), std::string::npos) << shown;
    EXPECT_NE(shown.find(std::to_string(seats) + ". "), std::string::npos) << shown; // every seat placed

    // The match record ends with its end line.
    std::filesystem::path record;
    for (const auto& entry : std::filesystem::directory_iterator(folder / "client" / "matches"))
        record = entry.path();
    ASSERT_FALSE(record.empty());
    EXPECT_NE(LastLine(record).find("\"e\":\"end\""), std::string::npos) << LastLine(record);
}

INSTANTIATE_TEST_SUITE_P(Matches, OfflineEntry,
                         ::testing::Combine(::testing::Values(MyGameMode::Classic, MyGameMode::Master,
                                                              MyGameMode::Quick),
                                            ::testing::Values(2, 4)));

} // namespace
} // namespace dc
