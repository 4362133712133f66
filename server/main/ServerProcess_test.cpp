// dicecourt-server as a child process: clean stop on SIGTERM, and acknowledged writes and
// sessions that survive kill -9 and a restart.
#include "server/backend/ApiTestClient.h"
#include "server/common/TestStorage.h"

#include <chrono>
#include <csignal>
#include <fstream>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using namespace dc::server;
using nlohmann::json;

namespace {

// Owns one server child process. The constructor returns once the server has published its port,
// or with port 0 after about ten seconds, so tests check port before they connect. The destructor
// kills a child that is still running.
class ServerProcess {
public:
    ServerProcess(const std::filesystem::path& dataDir, const std::string& databaseUrl) {
        // A file left by an earlier run on this folder would otherwise be taken for the new
        // server's and give a stale port.
        std::filesystem::remove(dataDir / "ports.json");
        std::vector<std::string> arguments = {
            DC_SERVER_EXECUTABLE, "--data", dataDir.string(), "--only", "backend",
            "--backend-port",     "0",      "--log-level",    "warn"};
        if (!databaseUrl.empty()) arguments.insert(arguments.end(), {"--database", databaseUrl});
        pid = ::fork();
        // The child either becomes the server or leaves through _exit, which skips the exit
        // handlers and stream buffers inherited from the test process.
        if (pid == 0) {
            // The pointers refer into `arguments`, which must not change from here on; execv needs
            // the closing null.
            std::vector<char*> argv;
            for (std::string& argument : arguments)
                argv.push_back(argument.data());
            argv.push_back(nullptr);
            ::execv(argv[0], argv.data());
            ::_exit(127);
        }
        // The server writes ports.json once every service listens.
        for (int i = 0; i < 1000 && port == 0; ++i) {
            // A file that is missing or only half written parses to a discarded value instead of
            // throwing, so the loop waits 10 ms and tries again, up to 1000 times.
            std::ifstream in(dataDir / "ports.json");
            json ports = json::parse(in, nullptr, false);
            if (ports.is_object())
                port = ports.value("backend", 0);
            else
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }

    ~ServerProcess() {
        // Stop sets pid to -1, so a child that was already reaped is not signalled again. The
        // guard matters: kill with pid -1 would reach every process the user may signal.
        if (pid > 0) Stop(SIGKILL);
    }

    // Sends the signal and returns the exit status as waitpid reports it.
    int Stop(int signal) {
        ::kill(pid, signal);
        // waitpid blocks until the child is gone, so a restart on the same storage never overlaps
        // with it.
        int status = 0;
        ::waitpid(pid, &status, 0);
        pid = -1;
        return status;
    }

    pid_t pid = -1;
    int port = 0;
};

// The fixed CustomId makes the first call create the account and later calls on the same storage
// find it again.
json GuestLogin(ApiTestClient& api) {
    return api
        .Call("LoginWithCustomID",
              {{"TitleId", "DC14A"}, {"CustomId", "durable-guest"}, {"CreateAccount", true}})
        .body;
}

class ServerProcessTest : public testing::TestWithParam<std::string> {
protected:
    void SetUp() override {
        // A skip in SetUp also keeps the test body from running.
        if (!storage.available) GTEST_SKIP() << "DC_TEST_POSTGRES_URL not set";
    }
    // A member of the fixture, so it outlives the servers that the test bodies hold as locals.
    TestStorage storage{GetParam()};
};

TEST_P(ServerProcessTest, AcknowledgedWritesSurviveKillAndRestart) {
    std::string playerId, ticket;
    {
        ServerProcess server(storage.dir.path(), storage.url);
        ASSERT_GT(server.port, 0);
        ApiTestClient api(server.port);
        json login = GuestLogin(api);
        playerId = login.value("PlayFabId", "");
        ticket = login.value("SessionTicket", "");
        // Each write goes to its own key with a value that can be recomputed later, such as Key3 =
        // "9". A status of 200 is the acknowledgement that must hold after the kill.
        for (int i = 0; i < 20; ++i)
            ASSERT_EQ(api.Call("UpdateUserData",
                               {{"Data", {{"Key" + std::to_string(i), std::to_string(i * i)}}}},
                               login["SessionTicket"])
                          .status,
                      200);
        int status = server.Stop(SIGKILL);
        // Shows that the signal ended the process, and not an exit of its own before it.
        EXPECT_TRUE(WIFSIGNALED(status));
    }
    ServerProcess restarted(storage.dir.path(), storage.url);
    ASSERT_GT(restarted.port, 0);
    // The restarted server has a port of its own, so the old client cannot be reused.
    ApiTestClient api(restarted.port);
    // The session too: the ticket from before the kill still works.
    EXPECT_EQ(api.Call("GetUserData", json::object(), ticket).status, 200);
    json login = GuestLogin(api);
    EXPECT_EQ(login["PlayFabId"], playerId);
    EXPECT_FALSE(login["NewlyCreated"].get<bool>());
    json data = api.Call("GetUserData", json::object(), login["SessionTicket"]).body["Data"];
    ASSERT_EQ(data.size(), 20u);
    for (int i = 0; i < 20; ++i)
        EXPECT_EQ(data["Key" + std::to_string(i)]["Value"], std::to_string(i * i));
}

TEST_P(ServerProcessTest, StopsCleanlyOnSigterm) {
    ServerProcess server(storage.dir.path(), storage.url);
    ASSERT_GT(server.port, 0);
    // main blocks SIGTERM and waits for it in sigwait, then stops the host and returns 0. A server
    // killed by the signal's default action would fail WIFEXITED.
    int status = server.Stop(SIGTERM);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

// Whatever umask it is started with, the files it writes (secrets, ports, the database and its
// log) are readable by its owner only.
TEST_P(ServerProcessTest, EveryFileItCreatesIsTheOwnersAlone) {
    // The child inherits this mask through fork; 022 would leave new files readable by others
    // unless the server sets its own. It is restored before the first assertion, so a failure
    // cannot leave it changed.
    mode_t previous = ::umask(022);
    ServerProcess server(storage.dir.path(), storage.url);
    ::umask(previous);
    ASSERT_GT(server.port, 0);
    int files = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(storage.dir.path())) {
        if (!entry.is_regular_file()) continue;
        // Counted so that the loop cannot pass by finding next to nothing.
        ++files;
        EXPECT_EQ(entry.status().permissions() & std::filesystem::perms(077), std::filesystem::perms::none)
            << entry.path();
    }
    EXPECT_GT(files, 2);
}

// Runs every test above once per storage kind; each string reaches the fixture through GetParam.
INSTANTIATE_TEST_SUITE_P(Storage, ServerProcessTest, testing::Values("sqlite", "postgresql"));

} // namespace
