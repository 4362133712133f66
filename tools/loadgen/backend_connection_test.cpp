#include "server/common/TestStorage.h"
#include "server/host/ServerHost.h"
#include "tools/loadgen/backend_connection.h"

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <nlohmann/json.hpp>
#include <sys/epoll.h>
#include <unistd.h>

namespace dc::loadgen {
namespace {

using Progress = BackendConnection::Progress;

// A back-end of its own on loopback that holds one connection per client address: a second
// connection makes it close the first while that one is idle.
class BackendConnectionTest : public ::testing::Test {
protected:
    void SetUp() override {
        server::ServerHostOptions options;
        options.dataDir = dir.path();
        options.only = {"backend"};
        options.backend.loginsPerAddressPerMinute = 0;
        options.backend.loginsPerAccountPerMinute = 0;
        options.backend.connectionsPerAddress = 1;
        host = std::make_unique<server::ServerHost>(options);
        host->Start();
        address = *ResolveBackend("127.0.0.1:" + std::to_string(host->port("backend")));
    }
    void TearDown() override { close(epoll); }

    // Runs the batch under way to its end, within 10 s; the answers' statuses and bodies go to `answers`.
    Progress Finish(BackendConnection& connection, std::vector<BackendConnection::Answer>& answers) {
        auto deadline = BackendConnection::Clock::now() + std::chrono::seconds(10);
        while (BackendConnection::Clock::now() < deadline) {
            Progress progress = connection.Advance([&](size_t i, const BackendConnection::Answer& answer) {
                EXPECT_EQ(i, answers.size());
                answers.push_back(answer);
            });
            if (progress != Progress::Waiting) return progress;
            epoll_event ready;
            epoll_wait(epoll, &ready, 1, 100);
        }
        ADD_FAILURE() << "the batch did not end within 10 s";
        return Progress::Waiting;
    }

    std::string Login(BackendConnection& connection) {
        connection.Send({{"LoginWithCustomID",
                          R"({"TitleId":"DC14A","CustomId":"conn-test","CreateAccount":true})", ""}});
        std::vector<BackendConnection::Answer> answers;
        EXPECT_EQ(Finish(connection, answers), Progress::Answered) << connection.error();
        if (answers.size() != 1 || answers[0].result_int() != 200) return "";
        return nlohmann::json::parse(answers[0].body()).value("SessionTicket", "");
    }

    server::TempDir dir;
    std::unique_ptr<server::ServerHost> host;
    BackendAddress address;
    int epoll = epoll_create1(EPOLL_CLOEXEC);
};

TEST_F(BackendConnectionTest, PipelinedCallsAreAnsweredInTheirOrder) {
    BackendConnection connection(address, epoll, 0);
    std::string ticket = Login(connection);
    ASSERT_FALSE(ticket.empty());
    std::vector<BackendConnection::Call> updates;
    for (const char* key : {"Coins", "GamesPlayed", "FreeGift"})
        updates.push_back({"UpdateUserData", nlohmann::json{{"Data", {{key, "1"}}}}.dump(), ticket});
    connection.Send(updates);
    std::vector<BackendConnection::Answer> answers;
    ASSERT_EQ(Finish(connection, answers), Progress::Answered) << connection.error();
    ASSERT_EQ(answers.size(), 3u);
    for (size_t i = 0; i < answers.size(); ++i) {
        ASSERT_EQ(answers[i].result_int(), 200u) << answers[i].body();
        EXPECT_EQ(nlohmann::json::parse(answers[i].body()).value("DataVersion", -1), int(i) + 1);
    }
}

// The server may close a kept connection between two batches (here at its connection cap) before
// the client has looked at it: the batch goes again on a new connection and is answered.
TEST_F(BackendConnectionTest, ABatchOnAConnectionTheServerClosedWhileIdleIsSentAgain) {
    BackendConnection connection(address, epoll, 7);
    std::string ticket = Login(connection);
    ASSERT_FALSE(ticket.empty());

    int other = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_EQ(connect(other, reinterpret_cast<const sockaddr*>(&address.address), address.length), 0);
    epoll_event ready{};
    bool closed = false;
    for (int tries = 0; !closed && tries < 100; ++tries)
        closed = epoll_wait(epoll, &ready, 1, 100) == 1 && ready.data.u64 == 7 && (ready.events & EPOLLRDHUP);
    ASSERT_TRUE(closed) << "the server did not close the idle connection for the new one";

    connection.Send({{"GetUserData", "{}", ticket}});
    std::vector<BackendConnection::Answer> answers;
    ASSERT_EQ(Finish(connection, answers), Progress::Answered) << connection.error();
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0].result_int(), 200u) << answers[0].body();
    close(other);
}

// A connection that cannot be opened fails the batch at once, with no second try.
TEST_F(BackendConnectionTest, ANewConnectionThatCannotBeOpenedFails) {
    BackendAddress nowhere = address;
    host.reset(); // nothing listens on its port any more
    BackendConnection connection(nowhere, epoll, 0);
    connection.Send({{"GetUserData", "{}", "ticket"}});
    std::vector<BackendConnection::Answer> answers;
    EXPECT_EQ(Finish(connection, answers), Progress::Failed);
    EXPECT_TRUE(answers.empty());
    EXPECT_NE(connection.error().find("refused"), std::string::npos) << connection.error();
}

} // namespace
} // namespace dc::loadgen
