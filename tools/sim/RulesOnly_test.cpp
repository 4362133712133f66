/*
 * Checks match records against VerifyRecords from both sides: those written by the two simulators
 * must pass, and those altered by hand must fail at the altered line. Records plays matches and
 * collects their lines through a sink, and FindLine picks the lines to alter. Seeds are fixed, so
 * each run of the rules-only simulator sees the same matches.
 */
#include "match/replay/RecordVerifier.h"
#include "tools/sim/RulesOnlySimulator.h"
#include "tools/sim/Simulator.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace dc {
namespace {

// Works for both simulators, as they share SetRecordSink and PlayMatch. The sink refers to the
// local `lines`, so a simulator needs a new sink before it plays again after this returns. Each
// line is copied because the view need not outlast the call.
template <class Sim>
std::vector<std::string> Records(Sim& simulator, int matches, int* stalled = nullptr) {
    std::vector<std::string> lines;
    simulator.SetRecordSink([&lines](std::string_view line) { lines.emplace_back(line); });
    for (int match = 0; match < matches; ++match)
        if (simulator.PlayMatch() == MatchOutcome::Stalled && stalled) ++*stalled;
    return lines;
}

// Gives only the first failure, as text for an assertion message; empty when there is none.
std::string Describe(const std::vector<RecordVerifier::Failure>& failures) {
    return failures.empty() ? "" : failures[0].reason + " at line " + std::to_string(failures[0].lineNumber);
}

// Each of the 18 combinations (3 modes, 2 seat counts, 3 policies) gets its own simulator with the
// same seed and plays 60 matches. Their lines are verified as one list, so the verifier also has
// to cope with matches following each other.
TEST(RulesOnlySimulator, EveryModeSeatCountAndPolicyEndsAndVerifies) {
    for (MyGameMode mode : {MyGameMode::Classic, MyGameMode::Master, MyGameMode::Quick})
        for (MyGameType type : {MyGameType::TwoPlayer, MyGameType::FourPlayer})
            for (auto policy :
                 {PolicyPlayer::Policy::Best, PolicyPlayer::Policy::First, PolicyPlayer::Policy::Random}) {
                SimOptions options{.mode = mode, .type = type, .seed = 11, .policy = policy};
                RulesOnlySimulator simulator(options);
                int stalled = 0;
                const std::vector<std::string> lines = Records(simulator, 60, &stalled);
                const std::string name = std::string(ToString(mode)) + " " + ToString(type);
                EXPECT_EQ(stalled, 0) << name;
                const auto failures = VerifyRecords(lines);
                EXPECT_TRUE(failures.empty()) << name << ": " << Describe(failures);
            }
}

// Three matches rather than one, because the later ones start from the random state the earlier
// ones left. The comparison is line by line, so a difference in the text of a record fails too.
TEST(RulesOnlySimulator, TheSameSeedGivesTheSameRecords) {
    SimOptions options{.mode = MyGameMode::Master, .type = MyGameType::FourPlayer, .seed = 5};
    RulesOnlySimulator first(options);
    RulesOnlySimulator second(options);
    EXPECT_EQ(Records(first, 3), Records(second, 3));
}

// The full simulator's records go through the same verifier as the rules-only ones, here with four
// seats and three matches for each mode.
TEST(RecordVerifier, TheFullSimulatorsRecordsVerify) {
    for (MyGameMode mode : {MyGameMode::Classic, MyGameMode::Master, MyGameMode::Quick}) {
        SimOptions options{.mode = mode, .type = MyGameType::FourPlayer, .seed = 9};
        Simulator simulator(options);
        const auto failures = VerifyRecords(Records(simulator, 3));
        EXPECT_TRUE(failures.empty()) << ToString(mode) << ": " << Describe(failures);
    }
}

// Returns the number (from 1) of the first line with event `event` (and `seat`, if given).
size_t FindLine(const std::vector<std::string>& lines, const std::string& event, int seat = -1) {
    for (size_t i = 0; i < lines.size(); ++i) {
        nlohmann::json line = nlohmann::json::parse(lines[i]);
        if (line["e"] == event && (seat < 0 || line["seat"] == seat)) return i + 1;
    }
    // Line numbers start at 1, so 0 is free to mean that no line matched.
    return 0;
}

// Each part edits a fresh copy of one verified two-player record and expects exactly one failure,
// so a single edit must not set off a string of further ones.
TEST(RecordVerifier, ARecordEditedByHandFailsAtTheEditedLine) {
    SimOptions options{.mode = MyGameMode::Classic, .type = MyGameType::TwoPlayer, .seed = 21};
    RulesOnlySimulator simulator(options);
    const std::vector<std::string> lines = Records(simulator, 1);
    ASSERT_TRUE(VerifyRecords(lines).empty());

    // A capture removed: the line after it is where the capture was due.
    const size_t capture = FindLine(lines, "capture");
    // A 0 would make the erase below point before the first line.
    ASSERT_GT(capture, 0u);
    std::vector<std::string> edited = lines;
    edited.erase(edited.begin() + long(capture - 1));
    auto failures = VerifyRecords(edited);
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_EQ(failures[0].lineNumber, int(capture));
    EXPECT_NE(failures[0].reason.find("capture"), std::string::npos) << failures[0].reason;

    // A computer seat's roll changed.
    const size_t roll = FindLine(lines, "roll", 0); // seat 0 is a computer seat
    nlohmann::json line = nlohmann::json::parse(lines[roll - 1]);
    // Gives another face that is still valid: 3 becomes 4 and 6 becomes 1. The line stays well
    // formed and only its value is wrong.
    line["value"] = line["value"].get<int>() % 6 + 1;
    edited = lines;
    edited[roll - 1] = line.dump();
    failures = VerifyRecords(edited);
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_EQ(failures[0].lineNumber, int(roll));
    EXPECT_NE(failures[0].reason.find("roll"), std::string::npos) << failures[0].reason;

    // A capture that never happened.
    const size_t move = FindLine(lines, "move");
    nlohmann::json moved = nlohmann::json::parse(lines[move - 1]);
    edited = lines;
    edited.insert(edited.begin() + long(move), nlohmann::json{{"m", 0},
                                                              {"e", "capture"},
                                                              {"seat", moved["seat"]},
                                                              {"pawn", moved["pawn"]},
                                                              {"victim_seat", 1 - moved["seat"].get<int>()},
                                                              {"victim_pawn", 0},
                                                              {"pos", moved["to"]}}
                                                   .dump());
    failures = VerifyRecords(edited);
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_EQ(failures[0].lineNumber, int(move + 1));
}

} // namespace
} // namespace dc
