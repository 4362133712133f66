/*
 * Runs ApplyDeploymentSettings on small files written to the temporary directory and compares the
 * four StaticStrings with what they held before. Those strings are shared by the whole process, so
 * SetUp saves them and TearDown puts them back, whatever a test changed.
 */
#include "account/DeploymentSettings.h"
#include "account/StaticStrings.h"

#include <array>
#include <fstream>
#include <gtest/gtest.h>
#include <unistd.h>

namespace dc {
namespace {

class DeploymentSettingsTest : public ::testing::Test {
protected:
    void SetUp() override {
        saved = {StaticStrings::PlayFabTitleID, StaticStrings::PhotonAppID, StaticStrings::PhotonChatID,
                 StaticStrings::addCoinsHackString};
    }
    void TearDown() override {
        StaticStrings::PlayFabTitleID = saved[0];
        StaticStrings::PhotonAppID = saved[1];
        StaticStrings::PhotonChatID = saved[2];
        StaticStrings::addCoinsHackString = saved[3];
        std::filesystem::remove(file);
    }
    std::optional<std::string> Apply(const std::string& text) {
        // The temporary stream closes at the end of the statement, so the text is on disk before
        // it is parsed.
        std::ofstream(file) << text;
        return ApplyDeploymentSettings(file);
    }
    // The process id keeps test processes that run side by side from using the same file.
    std::filesystem::path file =
        std::filesystem::temp_directory_path() / ("dc_deployment_" + std::to_string(::getpid()) + ".toml");
    std::array<std::string, 4> saved;
};

TEST_F(DeploymentSettingsTest, ValidValuesReplaceTheDefaultsAndMissingOnesStay) {
    EXPECT_FALSE(Apply("[deployment]\n"
                       "title_id = \"AB12C\"\n"
                       "relay_app_id = \"00000000-1111-2222-3333-444444444444\"\n"
                       "add_coins_hack_string = \"fourteen-chars\"\n"));
    EXPECT_EQ(StaticStrings::PlayFabTitleID, "AB12C");
    EXPECT_EQ(StaticStrings::PhotonAppID, "00000000-1111-2222-3333-444444444444");
    EXPECT_EQ(StaticStrings::PhotonChatID, saved[2]);
    EXPECT_EQ(StaticStrings::addCoinsHackString, "fourteen-chars");
}

TEST_F(DeploymentSettingsTest, AMalformedValueChangesNothing) {
    // The first file puts a good title_id before a bad value, which shows that nothing is written
    // halfway. The others hold a title of 8 characters, a GUID text of 35, a number in place of a
    // string, and broken TOML.
    const char* files[] = {
        "[deployment]\ntitle_id = \"AB12C\"\nadd_coins_hack_string = \"\"\n",
        "[deployment]\ntitle_id = \"TOO-LONG\"\n",
        "[deployment]\nrelay_app_id = \"00000000-1111-2222-3333-44444444444\"\n",
        "[deployment]\nchat_app_id = 5\n",
        "[deployment\n",
    };
    for (const char* text : files) {
        EXPECT_TRUE(Apply(text)) << text;
        EXPECT_EQ(StaticStrings::PlayFabTitleID, saved[0]) << text;
        EXPECT_EQ(StaticStrings::addCoinsHackString, saved[3]) << text;
        EXPECT_EQ(StaticStrings::PhotonAppID, saved[1]) << text;
        EXPECT_EQ(StaticStrings::PhotonChatID, saved[2]) << text;
    }
}

} // namespace
} // namespace dc
