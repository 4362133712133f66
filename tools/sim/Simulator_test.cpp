/*
 * Plays short runs of matches and checks the JSON record lines that come out, not the world behind
 * them. One helper builds a Simulator, gathers its lines in order and fails the calling test if an
 * error line was logged. The tests then check the numbering and closing of matches, the report of
 * a stall, and that equal options give equal records while another seed does not.
 */
#include "tools/sim/Simulator.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace dc {
namespace {

// Each call builds its own Simulator, so two calls with equal options compare two separate runs.
// When outcomes is given, it gains one entry per match.
std::vector<std::string> Records(SimOptions options, int matches,
                                 std::vector<MatchOutcome>* outcomes = nullptr) {
    // Declared before the simulator, whose sink refers to it, so that it is destroyed later.
    std::vector<std::string> lines;
    Simulator simulator(options);
    simulator.SetRecordSink([&lines](std::string_view line) { lines.emplace_back(line); });
    for (int match = 0; match < matches; ++match) {
        MatchOutcome outcome = simulator.PlayMatch();
        if (outcomes) outcomes->push_back(outcome);
    }
    EXPECT_EQ(simulator.errorCount(), 0) << simulator.firstError();
    return lines;
}

TEST(Simulator, EveryMatchEndsOrIsReportedStalled) {
    for (MyGameMode mode : {MyGameMode::Classic, MyGameMode::Master, MyGameMode::Quick})
        for (MyGameType type : {MyGameType::TwoPlayer, MyGameType::FourPlayer}) {
            SimOptions options;
            options.mode = mode;
            options.type = type;
            options.seed = 3;
            std::vector<MatchOutcome> outcomes;
            std::vector<std::string> lines = Records(options, 5, &outcomes);
            // Each match opens with its start line and closes with an end or stalled line.
            int starts = 0;
            int closes = 0;
            for (const std::string& text : lines) {
                nlohmann::json line = nlohmann::json::parse(text);
                if (line["e"] == "start") {
                    // Compared first, then advanced: five matches must carry m 0, 1, 2, 3, 4 in
                    // that order, and a gap or a repeat fails.
                    EXPECT_EQ(line["m"], starts++);
                    EXPECT_EQ(line["mode"], ToString(mode));
                    EXPECT_EQ(line["seats"].size(), type == MyGameType::FourPlayer ? 4u : 2u);
                }
                if (line["e"] == "end" || line["e"] == "stalled") {
                    EXPECT_EQ(line["m"], closes++);
                }
            }
            EXPECT_EQ(starts, 5);
            EXPECT_EQ(closes, 5);
            for (MatchOutcome outcome : outcomes)
                EXPECT_NE(outcome, MatchOutcome::Hung);
        }
}

TEST(Simulator, AMatchWithoutMovesForTooManyTurnsEndsWithAStalledLine) {
    SimOptions options;
    options.stallTurns = 2; // at the start every pawn waits in its yard for a six
    std::vector<MatchOutcome> outcomes;
    std::vector<std::string> lines = Records(options, 3, &outcomes);
    ASSERT_EQ(outcomes.size(), 3u);
    EXPECT_EQ(outcomes[0], MatchOutcome::Stalled);
    // The stalled match's last line is the stalled line, and the next match starts afresh.
    size_t next = 0;
    // Stops at the first line after match 0, so next - 1 is that match's last line. The ASSERTs
    // below keep both indexes in range; with next at 0 the subtraction would wrap.
    while (next < lines.size() && nlohmann::json::parse(lines[next])["m"] == 0)
        ++next;
    ASSERT_GT(next, 0u);
    EXPECT_EQ(lines[next - 1], R"({"m":0,"e":"stalled"})");
    ASSERT_LT(next, lines.size());
    EXPECT_EQ(nlohmann::json::parse(lines[next])["e"], "start");
}

TEST(Simulator, TheSameSeedGivesTheSameRecords) {
    SimOptions options;
    options.mode = MyGameMode::Master;
    options.type = MyGameType::FourPlayer;
    options.seed = 42;
    options.policy = PolicyPlayer::Policy::Random;
    std::vector<std::string> first = Records(options, 3);
    EXPECT_EQ(first, Records(options, 3));
    // Without this half, a simulator that ignored its seed would pass.
    options.seed = 43;
    EXPECT_NE(first, Records(options, 3));
}

} // namespace
} // namespace dc
