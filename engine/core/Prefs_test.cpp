/*
 * Exercises PlayerPrefs against real files in a temporary folder. Most tests save or plant a file,
 * then construct a new PlayerPrefs on the same folder, since the constructor is what reads it.
 * WriteFileAtomically is also called directly, to plant damaged contents and to interrupt a write
 * midway.
 */
#include "engine/core/AtomicFile.h"
#include "engine/core/Log.h"
#include "engine/core/PlayerPrefs.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

namespace dc {
namespace {

// Gives each test its own folder, named after the process and the test, so that parallel runs do
// not share files. The folder is emptied before the test as well as after, in case an earlier run
// left one behind.
class Prefs : public ::testing::Test {
protected:
    Prefs() {
        folder = std::filesystem::temp_directory_path() /
                 ("dc_prefs_" + std::to_string(::getpid()) + "_" +
                  ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
        // Silences stderr only; the capture still receives lines, which the damaged-file test
        // relies on.
        log.SetConsole(false);
    }
    ~Prefs() override { std::filesystem::remove_all(folder); }
    std::filesystem::path folder;
    Log log;
};

TEST_F(Prefs, ValuesSurviveSaveAndReloadWithTheirTypes) {
    {
        // The inner scope ends this object before the reload, so the values checked below can only
        // come from the file.
        PlayerPrefs prefs(folder, log);
        prefs.SetInt("Coins", 2500);
        prefs.SetFloat("Volume", 0.25f);
        // The non-ASCII character checks that UTF-8 survives the trip through JSON.
        prefs.SetString("Name", "Guest 蓝");
        prefs.SetString("Gone", "x");
        prefs.DeleteKey("Gone");
        ASSERT_TRUE(prefs.Save());
    }
    PlayerPrefs prefs(folder, log);
    EXPECT_EQ(prefs.GetInt("Coins"), 2500);
    EXPECT_FLOAT_EQ(prefs.GetFloat("Volume"), 0.25f);
    EXPECT_EQ(prefs.GetString("Name"), "Guest 蓝");
    EXPECT_FALSE(prefs.HasKey("Gone"));
    // Another type reads as the default, as in Unity.
    EXPECT_EQ(prefs.GetInt("Name", -1), -1);
    EXPECT_EQ(prefs.GetString("Coins", "none"), "none");
}

TEST_F(Prefs, FailureBetweenTempFileAndRenameLeavesTheOldFile) {
    {
        PlayerPrefs prefs(folder, log);
        prefs.SetInt("Coins", 100);
        ASSERT_TRUE(prefs.Save());
    }
    std::filesystem::path file = folder / "PlayerPrefs.json";
    std::string error;
    // The process dies after the new contents are on disk but before the rename.
    EXPECT_THROW(
        WriteFileAtomically(file, R"({"Coins": 999)", error, [] { throw std::runtime_error("crash"); }),
        std::runtime_error);
    // The leftover shows that the throw came after the temporary file was written. Its JSON lacks
    // the closing brace, so it would not load if it had replaced the real file.
    EXPECT_TRUE(std::filesystem::exists(folder / "PlayerPrefs.json.tmp"));
    PlayerPrefs reloaded(folder, log);
    EXPECT_EQ(reloaded.GetInt("Coins"), 100);
    // The leftover does not get in the way of the next save.
    reloaded.SetInt("Coins", 200);
    ASSERT_TRUE(reloaded.Save());
    // A fresh object reads the file again, so 200 is what was saved and not what reloaded holds in
    // memory.
    EXPECT_EQ(PlayerPrefs(folder, log).GetInt("Coins"), 200);
}

TEST_F(Prefs, DamagedFileStartsEmptyWithAWarning) {
    std::string error;
    ASSERT_TRUE(WriteFileAtomically(folder / "PlayerPrefs.json", "{not json", error));
    // Has to precede the constructor below, which loads the file and logs the warning.
    log.SetCapture(100);
    PlayerPrefs prefs(folder, log);
    EXPECT_FALSE(prefs.HasKey("Coins"));
    EXPECT_TRUE(log.Contains("damaged"));
}

TEST_F(Prefs, WithoutAFolderNothingIsWritten) {
    PlayerPrefs prefs({}, log);
    prefs.SetInt("a", 1);
    // Save reports success although there is no file; the value stays readable from memory.
    EXPECT_TRUE(prefs.Save());
    EXPECT_EQ(prefs.GetInt("a"), 1);
}

} // namespace
} // namespace dc
