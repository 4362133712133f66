// Online matches of several devices in one process against the relay on loopback: every device
// holds its own board, only human rolls, moves and turn ends travel, computer seats are played on
// every device from the room's "bt", and all devices agree from the first roll to the finish window.

#include "engine/core/World.h"
#include "harness/LockstepMatch.h"
#include "harness/LockstepOnLoopback.h"
#include "match/replay/RecordVerifier.h"

#include <gtest/gtest.h>

namespace dc {
namespace {

struct MatchCase {
    int seats;
    int humans;
    MyGameMode mode;
    std::uint64_t seed;
};

class Lockstep : public LockstepOnLoopback, public ::testing::WithParamInterface<MatchCase> {};

TEST_P(Lockstep, EveryDeviceRecordsTheSameMatchAndShowsTheSameFinishWindow) {
    const MatchCase& c = GetParam();
    LockstepMatch match(Options(c.seats, c.humans, c.mode, c.seed), Services());
    ASSERT_TRUE(match.Start()) << match.error();
    ASSERT_TRUE(match.PlayToEnd()) << match.error();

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
