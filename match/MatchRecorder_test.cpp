#include "engine/core/World.h"
#include "match/MatchRecorder.h"

#include <fstream>
#include <gtest/gtest.h>

namespace dc {
namespace {

TEST(MatchRecorder, TheClientKeepsTheRecordsOfItsLastFiftyMatches) {
    const std::filesystem::path folder = std::filesystem::path(testing::TempDir()) / "recorder-folder";
    std::filesystem::remove_all(folder);
    WorldOptions options;
    options.dataFolder = folder;
    options.logToConsole = false;
    World world(options);
    World::Scope scope(world);
    MatchRecorder& recorder = MatchRecorder::Instance();
    MatchStart start;
    start.seats = {"_BOT0", "A"};
    for (int match = 0; match < 53; ++match) {
        recorder.Start(start);
        recorder.Turn(1);
        recorder.End({1, 0}, 1000, 0);
    }
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(folder / "matches"))
        files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    ASSERT_EQ(files.size(), 50u);
    std::ifstream newest(files.back());
    std::string first, second, third;
    std::getline(newest, first);
    std::getline(newest, second);
    std::getline(newest, third);
    EXPECT_EQ(
        first.rfind(
            R"({"m":52,"e":"start","mode":"Classic","type":"TwoPlayer","stake":0,"seats":["_BOT0","A"])", 0),
        0u);
    EXPECT_EQ(second, R"({"m":52,"e":"turn","seat":1})");
    EXPECT_EQ(third, R"({"m":52,"e":"end","order":[1,0],"prizes":[1000,0]})");
}

TEST(MatchRecorder, CountsTurnsWithoutAMoveAlsoWithRecordsOff) {
    World world;
    World::Scope scope(world);
    MatchRecorder& recorder = MatchRecorder::Instance();
    recorder.SetSink(nullptr);
    recorder.Start({});
    for (int turn = 0; turn < 3; ++turn)
        recorder.Turn(turn % 2);
    EXPECT_EQ(recorder.turnsSinceLastMove(), 3);
    recorder.Move(0, 0, 6, -1, 0, std::nullopt);
    EXPECT_EQ(recorder.turnsSinceLastMove(), 0);
    EXPECT_EQ(recorder.matchNumber(), 0);
}

} // namespace
} // namespace dc
