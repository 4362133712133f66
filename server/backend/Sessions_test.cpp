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

TEST(Sessions, AnAccountKeepsOnlyItsNewestTickets) {
    Sessions sessions(100);
    std::vector<std::string> tickets;
    for (size_t i = 0; i < Sessions::maxPerAccount + 1; ++i)
        tickets.push_back(sessions.Create("P1", 1000));
    std::string other = sessions.Create("P2", 1000);
    EXPECT_EQ(sessions.Use(tickets.front(), 1001), std::nullopt);
    for (size_t i = 1; i < tickets.size(); ++i)
        EXPECT_EQ(sessions.Use(tickets[i], 1001), "P1");
    EXPECT_EQ(sessions.Use(other, 1001), "P2");
}

TEST(Sessions, EndingAnAccountEndsAllItsTicketsAndNoOthers) {
    Sessions sessions(100);
    std::string first = sessions.Create("P1", 1000), second = sessions.Create("P1", 1000);
    std::string other = sessions.Create("P2", 1000);
    sessions.EndAll("P1");
    EXPECT_EQ(sessions.Use(first, 1001), std::nullopt);
    EXPECT_EQ(sessions.Use(second, 1001), std::nullopt);
    EXPECT_EQ(sessions.Use(other, 1001), "P2");
    EXPECT_EQ(sessions.Use(sessions.Create("P1", 1002), 1003), "P1");
}
