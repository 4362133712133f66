/*
 * Gives video tests real media files to work on. The environment registered at the bottom writes
 * them before the first test runs and deletes the folder after the last, so the path methods name
 * existing files only while tests are running. Tests can add files of their own with Write, and
 * these go with the folder.
 */
#pragma once

// The maker's server's own promotion clips, made once per test program in a folder of its own.

#include "server/promotions/GeneratedPromotions.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <unistd.h>
#include <vector>

namespace dc::video {

class TestClips : public ::testing::Environment {
public:
    static std::filesystem::path Folder() {
        // The process id keeps test programs that run at the same time out of each other's
        // folders.
        static const std::filesystem::path folder =
            std::filesystem::temp_directory_path() / ("dc-video-test-" + std::to_string(getpid()));
        return folder;
    }
    static std::filesystem::path Mp4() { return Folder() / "dice-roll.mp4"; }
    static std::filesystem::path WebM() { return Folder() / "pawn-race.webm"; }
    static std::filesystem::path Png() { return Folder() / "board.png"; }

    // A file that cannot be opened gives an empty vector.
    static std::vector<std::uint8_t> Bytes(const std::filesystem::path& file) {
        std::ifstream in(file, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }
    static std::filesystem::path Write(const std::string& name, const std::vector<std::uint8_t>& bytes) {
        std::filesystem::path file = Folder() / name;
        // The temporary stream closes at the end of this statement, so the bytes are written out
        // before the path is returned.
        std::ofstream(file, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        return file;
    }

    void SetUp() override { ASSERT_EQ(promotions::WritePromotionMedia(Folder()), ""); }
    void TearDown() override { std::filesystem::remove_all(Folder()); }
};

// Every test program that includes this makes the clips once.
inline ::testing::Environment* const kTestClips = ::testing::AddGlobalTestEnvironment(new TestClips);

} // namespace dc::video
