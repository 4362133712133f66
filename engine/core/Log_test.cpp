/*
 * Checks which log lines reach which output. Each test writes through the fixture world's log,
 * either directly or through the Debug functions, then compares what the capture, a file or an
 * added sink received. Outputs are switched on and off between writes, so the order of the calls
 * is part of what is tested.
 */
#include "engine/core/AtomicFile.h"
#include "engine/core/TestWorld.h"

namespace dc {
namespace {

class Logging : public TestWorld {};

TEST_F(Logging, LinesReachTheCaptureTheFileAndAddedSinks) {
    auto file = std::filesystem::temp_directory_path() / ("dc_log_" + std::to_string(::getpid()) + ".txt");
    // SetFile appends, so a leftover file would spoil the exact comparison below.
    std::filesystem::remove(file);
    ASSERT_TRUE(world.log().SetFile(file));
    std::vector<std::string> sunk;
    auto id = world.log().AddSink([&](const LogLine& line) { sunk.push_back(line.text); });
    Debug::Log("turn wheel");
    Debug::LogWarning("slow frame");
    world.log().RemoveSink(id);
    Debug::LogError("no sector");
    // Closes the file before it is read back.
    world.log().SetFile({});

    auto captured = world.log().capture();
    ASSERT_EQ(captured.size(), 3u);
    EXPECT_EQ(captured[1].level, LogLevel::Warning);
    EXPECT_EQ(captured[2].text, "no sector");
    EXPECT_EQ(sunk, (std::vector<std::string>{"turn wheel", "slow frame"}));
    std::string written;
    ASSERT_TRUE(ReadWholeFile(file, written));
    EXPECT_EQ(written, "turn wheel\n[warning] slow frame\n[error] no sector\n");
    std::filesystem::remove(file);
}

TEST_F(Logging, ASinkHearsItsLevelAndAboveAndASilentLogHearsNothing) {
    // With capturing off, even Error is unheard, so this test relies on the world having no other
    // output on.
    world.log().SetCapture(0);
    EXPECT_FALSE(world.log().Hears(LogLevel::Error));
    std::vector<std::string> errors;
    auto id = world.log().AddSink([&](const LogLine& line) { errors.push_back(line.text); }, LogLevel::Error);
    EXPECT_FALSE(world.log().Hears(LogLevel::Warning));
    EXPECT_TRUE(world.log().Hears(LogLevel::Error));
    Debug::Log("roll");
    Debug::LogWarning("slow");
    Debug::LogError("no dice");
    EXPECT_EQ(errors, (std::vector<std::string>{"no dice"}));
    world.log().RemoveSink(id);
    EXPECT_FALSE(world.log().Hears(LogLevel::Error));
    world.log().SetCapture(5);
    EXPECT_TRUE(world.log().Hears(LogLevel::Info));
}

TEST_F(Logging, PartsAreJoinedIntoOneLine) {
    std::size_t count = 2;
    // Covers both AppendPart overloads: 6 and count go through std::to_string, the literal and the
    // std::string are appended as text.
    Debug::Log("Value: ", 6, " on ", std::string("seat "), count);
    EXPECT_TRUE(world.log().Contains("Value: 6 on seat 2"));
}

TEST_F(Logging, CaptureKeepsTheLastLines) {
    // Three lines into a capture of two push out the oldest, "a".
    world.log().SetCapture(2);
    for (auto text : {"a", "b", "c"})
        world.log().Info(text);
    auto captured = world.log().capture();
    ASSERT_EQ(captured.size(), 2u);
    EXPECT_EQ(captured[0].text, "b");
    EXPECT_FALSE(world.log().Contains("a"));
}

} // namespace
} // namespace dc
