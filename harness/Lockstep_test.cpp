// Online matches of several devices in one process against the relay on loopback: every device
// holds its own board, only human rolls, moves and turn ends travel, computer seats are played on
// every device from the room's "bt", and all devices agree from the first roll to the finish window.

#include "engine/core/World.h"
#include "harness/LockstepMatch.h"
#include "harness/LockstepOnLoopback.h"
#include "match/replay/RecordVerifier.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace dc {
namespace {

struct MatchCase {
    int seats;
    int humans;
    MyGameMode mode;
    std::uint64_t seed;
};

class Lockstep : public LockstepOnLoopback, public ::testing::WithParamInterface<MatchCase> {};

// Every device recorded the same match, showed the same finish window and followed the rules.
void ExpectTheSameMatchOnEveryDevice(LockstepMatch& match) {
    const std::vector<std::string> reference = match.Record(0);
    ASSERT_GT(reference.size(), 10u);
    EXPECT_NE(reference.back().find("\"e\":\"end\""), std::string::npos) << reference.back();
    for (int d = 1; d < match.devices(); ++d) {
        const std::vector<std::string> record = match.Record(d);
        const size_t lines = std::min(record.size(), reference.size());
        for (size_t i = 0; i < lines; ++i)
            ASSERT_EQ(record[i], reference[i]) << "device " << d << " differs at line " << i;
        EXPECT_EQ(record.size(), reference.size()) << "device " << d;
        EXPECT_EQ(match.FinishWindow(d), match.FinishWindow(0)) << "device " << d;
    }
    EXPECT_NE(match.FinishWindow(0).find("prize1="), std::string::npos) << match.FinishWindow(0);
    EXPECT_FALSE(match.Desynced());
    for (int d = 0; d < match.devices(); ++d) {
        // Every device's record follows from the rules, and no device saw another drift apart.
        const auto failures = VerifyRecords(match.RawRecord(d));
        EXPECT_TRUE(failures.empty()) << "device " << d << ": " << failures[0].reason << " at line "
                                      << failures[0].lineNumber << ": " << failures[0].line;
        EXPECT_FALSE(match.world(d).log().Contains("Desync at turn")) << "device " << d;
    }
}

// The seats in the order they finished, as the device recorded it.
std::vector<int> FinishingSeats(const std::vector<std::string>& record) {
    std::vector<int> seats;
    for (const std::string& line : record) {
        const nlohmann::json event = nlohmann::json::parse(line);
        if (event["e"] == "finish") seats.push_back(event["seat"].get<int>());
    }
    return seats;
}

TEST_P(Lockstep, EveryDeviceRecordsTheSameMatchAndShowsTheSameFinishWindow) {
    const MatchCase& c = GetParam();
    LockstepMatch match(Options(c.seats, c.humans, c.mode, c.seed), Services());
    ASSERT_TRUE(match.Start()) << match.error();
    ASSERT_TRUE(match.PlayToEnd()) << match.error();
    ExpectTheSameMatchOnEveryDevice(match);
}

// The last human finishes on its own device as soon as the computer seat before it has finished
// there, and announces it. A device that runs behind may still be in that computer seat's turn
// when the announcement comes: the finish takes its place after the turn, so the places agree.
TEST_F(LockstepOnLoopback, ADeviceBehindPlacesTheLastHumanAfterTheComputerSeatThatFinishedBefore) {
    int computerThenLastHuman = 0;
    for (std::uint64_t seed = 10; seed < 90 && computerThenLastHuman < 2; ++seed) {
        LockstepOptions options = Options(4, 3, MyGameMode::Quick, seed);
        options.laggingDevice = 0;
        LockstepMatch match(options, Services());
        ASSERT_TRUE(match.Start()) << match.error();
        ASSERT_TRUE(match.PlayToEnd()) << "seed " << seed << ": " << match.error();
        ASSERT_NO_FATAL_FAILURE(ExpectTheSameMatchOnEveryDevice(match)) << "seed " << seed;
        const std::vector<int> finished = FinishingSeats(match.RawRecord(1));
        const size_t last = finished.size() - 1;
        if (finished.size() == 4 && match.deviceOfSeat(finished[last - 1]) < 0 &&
            match.deviceOfSeat(finished[last]) > 0)
            ++computerThenLastHuman;
    }
    EXPECT_GE(computerThenLastHuman, 2) << "too few matches ended with a computer seat and then a human";
}

INSTANTIATE_TEST_SUITE_P(Matches, Lockstep,
                         ::testing::Values(MatchCase{2, 2, MyGameMode::Classic, 1},
                                           MatchCase{4, 2, MyGameMode::Classic, 2},
                                           MatchCase{4, 4, MyGameMode::Master, 3},
                                           MatchCase{4, 3, MyGameMode::Quick, 4}),
                         [](const auto& info) {
                             return std::to_string(info.param.seats) + "Seats" +
                                    std::to_string(info.param.humans) + "Devices" + ToString(info.param.mode);
                         });

} // namespace
} // namespace dc
