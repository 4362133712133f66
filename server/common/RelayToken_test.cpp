/*
 * Checks that a relay token is accepted only before its expiry, unaltered, and under its own key
 * and app id.
 */
#include "server/common/RelayToken.h"

#include <gtest/gtest.h>

using namespace dc::server;

TEST(RelayToken, VerifiesItsOwnTokenUntilExpiry) {
    std::string token = IssueRelayToken("key", "app", "A1B2C3", 1000);
    EXPECT_EQ(VerifyRelayToken("key", "app", token, 999), "A1B2C3");
    // The expiry is exclusive: at second 1000 the token is already refused.
    EXPECT_EQ(VerifyRelayToken("key", "app", token, 1000), std::nullopt);
}

TEST(RelayToken, RefusesForgedOrForeignTokens) {
    std::string token = IssueRelayToken("key", "app", "A1B2C3", 1000);
    std::string otherPlayer = token;
    otherPlayer.replace(0, 6, "ZZZZZZ");
    // The search from 7 skips the first dot and finds the one at 11, so the old mac follows the
    // expiry 9999.
    std::string laterExpiry = "A1B2C3.9999" + token.substr(token.find('.', 7));
    for (const std::string& bad : {otherPlayer, laterExpiry, std::string("A1B2C3.1000"), std::string(""),
                                   std::string(".."), token + "x", token.substr(0, token.size() - 1)})
        EXPECT_EQ(VerifyRelayToken("key", "app", bad, 0), std::nullopt) << bad;
    EXPECT_EQ(VerifyRelayToken("other key", "app", token, 0), std::nullopt);
    EXPECT_EQ(VerifyRelayToken("key", "other app", token, 0), std::nullopt);
}
