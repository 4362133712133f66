/*
 * Checks how tickets are created, used, pushed out and ended, on both kinds of storage. The
 * current time is passed in as plain seconds, so idle time passes without waiting. Because a
 * ticket is remembered for the rest of the second in which it was confirmed, the second chosen for
 * a call decides whether it may be answered from memory or needs the database.
 */
#include "server/backend/Schema.h"
#include "server/backend/Sessions.h"
#include "server/common/Migrations.h"
#include "server/common/TestStorage.h"

#include <chrono>
#include <gtest/gtest.h>
#include <thread>

using namespace dc::server;

namespace {

// Tickets on both storages; a second Sessions on the same database stands for another back-end
// process, or the same one after a restart.
class SessionsTest : public testing::TestWithParam<std::string> {
protected:
    void SetUp() override {
        if (!storage.available) GTEST_SKIP() << "DC_TEST_POSTGRES_URL not set";
        database = OpenDatabase(storage.url, storage.dir.path());
        ApplyMigrations(*database, "backend", BackendMigrations());
        // The idle time of 100 seconds is what the times in the tests are measured against.
        sessions = std::make_unique<Sessions>(*database, 100);
    }

    TestStorage storage{GetParam()};
    // Declared before the sessions, so it is destroyed after them: they keep a reference to it.
    std::unique_ptr<Database> database;
    std::unique_ptr<Sessions> sessions;
};

TEST_P(SessionsTest, ATicketLivesWhileUsedAndExpiresAfterIdleTime) {
    std::string ticket = sessions->Create("P1", 1000);
    EXPECT_EQ(ticket.size(), 64u);
    // Each use restarts the 100 seconds: 1099 and 1198 both come 99 seconds after the previous
    // use. 1298 comes exactly 100 after it, which already counts as expired.
    EXPECT_EQ(sessions->Use(ticket, 1099), "P1");
    EXPECT_EQ(sessions->Use(ticket, 1198), "P1");
    EXPECT_EQ(sessions->Use(ticket, 1298), std::nullopt);
    EXPECT_EQ(sessions->Use(ticket, 1299), std::nullopt);
    EXPECT_EQ(sessions->Use("", 1000), std::nullopt);
    EXPECT_EQ(sessions->Use(std::string(64, '0'), 1000), std::nullopt);
}

TEST_P(SessionsTest, AnAccountKeepsOnlyItsNewestTickets) {
    std::vector<std::string> tickets;
    // Five logins in the same second, one more than the limit, so creation time alone cannot tell
    // which ticket is the oldest.
    for (int64_t i = 0; i < Sessions::maxPerAccount + 1; ++i)
        tickets.push_back(sessions->Create("P1", 1000));
    std::string other = sessions->Create("P2", 1000);
    // Second 1001 is past the second of creation, so the answer has to come from the database and
    // not from memory.
    EXPECT_EQ(sessions->Use(tickets.front(), 1001), std::nullopt);
    for (size_t i = 1; i < tickets.size(); ++i)
        EXPECT_EQ(sessions->Use(tickets[i], 1001), "P1");
    EXPECT_EQ(sessions->Use(other, 1001), "P2");
}

TEST_P(SessionsTest, EndingAnAccountEndsAllItsTicketsAndNoOthers) {
    std::string first = sessions->Create("P1", 1000), second = sessions->Create("P1", 1000);
    std::string other = sessions->Create("P2", 1000);
    sessions->EndAll("P1");
    EXPECT_EQ(sessions->Use(first, 1001), std::nullopt);
    EXPECT_EQ(sessions->Use(second, 1001), std::nullopt);
    EXPECT_EQ(sessions->Use(other, 1001), "P2");
    EXPECT_EQ(sessions->Use(sessions->Create("P1", 1002), 1003), "P1");
}

TEST_P(SessionsTest, TicketsEndedHereAreRefusedAtOnceEvenWhenUsedThatSecond) {
    std::vector<std::string> tickets;
    for (int64_t i = 0; i < Sessions::maxPerAccount; ++i) {
        tickets.push_back(sessions->Create("P1", 1000));
        // The use in second 1000 makes sure that the ticket is remembered, so the refusals below
        // show that ending a ticket also removes it from memory.
        EXPECT_EQ(sessions->Use(tickets.back(), 1000), "P1");
    }
    sessions->Create("P1", 1000);
    EXPECT_EQ(sessions->Use(tickets.front(), 1000), std::nullopt);
    EXPECT_EQ(sessions->Use(tickets.back(), 1000), "P1");
    sessions->EndAll("P1");
    EXPECT_EQ(sessions->Use(tickets.back(), 1000), std::nullopt);
}

TEST_P(SessionsTest, AnotherProcessSeesTheTicketsTheirUseAndTheirEnd) {
    std::string ticket = sessions->Create("P1", 1000);
    std::unique_ptr<Database> otherConnection = OpenDatabase(storage.url, storage.dir.path());
    Sessions other(*otherConnection, 100);
    // This use comes 90 seconds after creation. The one at 1180 below is 180 seconds after
    // creation but only 90 after this one, so it succeeds only if this use reached the database.
    EXPECT_EQ(other.Use(ticket, 1090), "P1");
    // The use on the other process restarted the idle time here too, once it is stored.
    auto stored = [&] {
        int64_t count = 0;
        database->Read([&](SqlSession& sql) {
            count = sql.Query("SELECT COUNT(*) FROM sessions WHERE last_use = 1090").at(0).Int(0);
        });
        return count == 1;
    };
    // The time of use is written without waiting, so poll for up to five seconds. If it never
    // arrives, the loop just ends and the expectation after it fails.
    for (auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
         !stored() && std::chrono::steady_clock::now() < until;)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_EQ(sessions->Use(ticket, 1180), "P1");
    other.EndAll("P1");
    // A new second again: at 1180 this process could still accept the ticket from its own memory.
    EXPECT_EQ(sessions->Use(ticket, 1181), std::nullopt);
}

TEST_P(SessionsTest, OnlyTheTicketsHashIsStored) {
    std::string ticket = sessions->Create("P1", 1000);
    SqlRows rows;
    database->Read([&](SqlSession& sql) { rows = sql.Query("SELECT ticket_hash FROM sessions"); });
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_NE(rows[0].Text(0), ticket);
    EXPECT_EQ(rows[0].Text(0).find(ticket), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Storage, SessionsTest, testing::Values("sqlite", "postgresql"));

} // namespace
