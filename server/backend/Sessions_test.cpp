#include "server/backend/Sessions.h"

#include <gtest/gtest.h>

using namespace dc::server;

TEST(Sessions, ATicketLivesWhileUsedAndExpiresAfterIdleTime) {
    Sessions sessions(100);
    std::string ticket = sessions.Create("P1", 1000);
    EXPECT_EQ(sessions.Use(ticket, 1099), "P1");
    EXPECT_EQ(sessions.Use(ticket, 1198), "P1");
    EXPECT_EQ(sessions.Use(ticket, 1298), std::nullopt);
    EXPECT_EQ(sessions.Use(ticket, 1299), std::nullopt);
    EXPECT_EQ(sessions.Use("", 1000), std::nullopt);
}
