/*
 * Simulates seven runs in a temporary folder and checks which log files survive rotation and what
 * they hold.
 */
#include "engine/core/RunLogs.h"

#include <fstream>
#include <gtest/gtest.h>
#include <unistd.h>

namespace dc {
namespace {

namespace fs = std::filesystem;

std::string Contents(const fs::path& file) {
    std::ifstream in(file);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

TEST(RunLogsTest, KeepsTheLastFiveRunsNewestFirst) {
    // The process id keeps test processes running at the same time out of each other's folder.
    const fs::path folder = fs::temp_directory_path() / ("dc_runlogs_" + std::to_string(::getpid()));
    fs::remove_all(folder);
    for (int run = 1; run <= 7; ++run) {
        const fs::path file = RotateRunLogs(folder / "logs", "client");
        ASSERT_EQ(file, folder / "logs" / "client.log");
        // The temporary stream closes at the end of this statement, so the text is written before
        // the next rotation renames the file. Runs 1 and 2 drop out, leaving 3 to 7.
        std::ofstream(file) << "run " << run;
    }
    EXPECT_EQ(Contents(folder / "logs" / "client.log"), "run 7");
    EXPECT_EQ(Contents(folder / "logs" / "client.1.log"), "run 6");
    EXPECT_EQ(Contents(folder / "logs" / "client.4.log"), "run 3");
    EXPECT_FALSE(fs::exists(folder / "logs" / "client.5.log"));
    EXPECT_EQ(std::distance(fs::directory_iterator(folder / "logs"), fs::directory_iterator{}), 5);
    fs::remove_all(folder);
}

} // namespace
} // namespace dc
