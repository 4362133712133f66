/*
 * Runs the recorder inside a World made current by a Scope, since Instance() belongs to the
 * current world and counters must start fresh in each test. Output is checked by three routes:
 * files on disk, the counters with output off, and lines caught by a sink. The expected strings
 * fix key order and spacing as well as values.
 */
#include "engine/core/World.h"
#include "match/MatchRecorder.h"

#include <fstream>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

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
    // 53 starts number the matches 0 to 52, so with 50 kept the three oldest files must be gone
    // and the newest holds match 52.
    for (int match = 0; match < 53; ++match) {
        recorder.Start(start);
        recorder.Turn(1);
        recorder.End({1, 0}, 1000, 0);
    }
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(folder / "matches"))
        files.push_back(entry.path());
    // Directory iteration has no fixed order. Sorting puts the newest file last only because file
    // names sort in the order the matches started.
    std::sort(files.begin(), files.end());
    ASSERT_EQ(files.size(), 50u);
    std::ifstream newest(files.back());
    std::string first, second, third;
    std::getline(newest, first);
    std::getline(newest, second);
    std::getline(newest, third);
    // A search from the back limited to position 0 can match only at the start, so this checks a
    // prefix and leaves the line's remaining fields open.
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
    // The number starts at -1, so the first start makes it 0 even with records off.
    EXPECT_EQ(recorder.matchNumber(), 0);
}

// The event lines are written by hand, not by the JSON library: each must still be the very
// text the library writes for its fields (the verifier and older records rely on it).
TEST(MatchRecorder, EveryEventLineIsTheJsonLibrarysOwnText) {
    World world;
    World::Scope scope(world);
    MatchRecorder& recorder = MatchRecorder::Instance();
    std::vector<std::string> lines;
    // The view is copied into a string because the recorder builds its event lines in one reused
    // buffer.
    recorder.SetSink([&lines](std::string_view line) { lines.emplace_back(line); });
    recorder.Start({});
    recorder.Turn(3);
    recorder.Roll(3, 6);
    recorder.Move(3, 2, 6, -1, 0, std::nullopt);
    recorder.Move(1, 0, 4, 12, 14, 3);
    recorder.Capture(1, 0, 2, 3, 14);
    recorder.Joint(1, 0, 3, 20);
    recorder.Split(1, 3, 0, 21);
    recorder.Home(0, 1);
    recorder.Finish(0, 1);
    recorder.Left(2);
    recorder.Timeout(3);
    // A negative turn, the largest 64-bit value and zero try the number formatting at its edges.
    recorder.Desync(-7, 2, 18446744073709551615ull, 0);
    recorder.End({0, 3, 1}, 1500, 500);
    recorder.Stalled();
    // One line for each of the 15 calls, in call order, so index 4 is the move with a partner and
    // 13 the end.
    ASSERT_EQ(lines.size(), 15u);
    EXPECT_EQ(lines[4], R"({"m":0,"e":"move","seat":1,"pawn":0,"steps":4,"from":12,"to":14,"partner":3})");
    EXPECT_EQ(lines[13], R"({"m":0,"e":"end","order":[0,3,1],"prizes":[1500,500]})");
    // The ordered variant keeps the keys as parsed; the plain json type would sort them and the
    // texts would differ.
    for (const std::string& line : lines)
        EXPECT_EQ(nlohmann::ordered_json::parse(line).dump(), line);
}

} // namespace
} // namespace dc
