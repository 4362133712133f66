/*
 * Writes small configuration files to a temporary directory and checks that a good one fills both
 * options and that each bad one brings an error back.
 */
#include "app/client/ClientConfig.h"
#include "app/client/ClientEntry.h"
#include "server/common/TestStorage.h"

#include <fstream>
#include <gtest/gtest.h>

namespace dc {
namespace {

TEST(ClientConfigTest, TheClientSectionNamesTheServerAndTheReferrerAndItsFaults) {
    server::TempDir dir;
    const std::filesystem::path file = dir.path() / "client.toml";
    // The unnamed stream closes at the end of the statement, so the text is on disk before it is
    // parsed.
    std::ofstream(file)
        << "[client]\nserver = \"http://game.example.org:7350\"\ninstall_referrer = \"utm_source=a\"\n";
    ClientOptions options;
    EXPECT_FALSE(ApplyClientConfig(file, options));
    EXPECT_EQ(options.serverUrl, "http://game.example.org:7350");
    EXPECT_EQ(options.installReferrer, "utm_source=a");

    // One fault per entry: a number in place of text, an address without a scheme, and a table
    // header that does not parse.
    for (const char* bad :
         {"[client]\nserver = 7350\n", "[client]\nserver = \"game.example.org\"\n", "[client\n"}) {
        std::ofstream(file) << bad;
        ClientOptions ignored;
        EXPECT_TRUE(ApplyClientConfig(file, ignored)) << bad;
    }
}

} // namespace
} // namespace dc
