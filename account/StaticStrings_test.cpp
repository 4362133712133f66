#include "account/StaticStrings.h"
#include "server/backend/BackendOptions.h"

#include <gtest/gtest.h>

namespace dc {
namespace {

// The client's defaults must reach the embedded server's defaults, or a fresh install could not
// log in or get a relay token.
TEST(StaticStrings, DeploymentDefaultsMatchTheServersDefaults) {
    server::BackendOptions server;
    EXPECT_EQ(StaticStrings::PlayFabTitleID, server.titleId);
    EXPECT_EQ(StaticStrings::PhotonAppID, server.relayAppId);
    EXPECT_EQ(StaticStrings::PlayFabTitleID.size(), 5u);
    EXPECT_EQ(StaticStrings::PhotonAppID.size(), 36u);
    EXPECT_EQ(StaticStrings::PhotonChatID.size(), 36u);
    EXPECT_EQ(StaticStrings::addCoinsHackString.size(), 14u);
}

} // namespace
} // namespace dc
