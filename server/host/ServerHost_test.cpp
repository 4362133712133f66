/*
 * Starts hosts in-process on temporary data folders and checks what they leave on disk, which
 * ports they report and when they need the database. Other tests write small TOML files and check
 * how LoadServerConfig, RoleServices and ParseServiceList turn them into options or reject them.
 * The host tests name no ports, so the OS picks free ones.
 */
#include "server/common/TestStorage.h"
#include "server/host/ServerHost.h"

#include <fstream>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <sys/stat.h>

using namespace dc::server;

// Runs two hosts one after the other on the same folder. The inner scope destroys the first before
// the second starts, so the equal keys show that the secret was read back from disk.
TEST(ServerHost, WritesThePortsOfTheServicesItRunsAndKeepsItsSecrets) {
    TempDir dir;
    ServerHostOptions options;
    options.dataDir = dir.path() / "data";
    options.only = {"backend"};
    std::string firstKey;
    {
        ServerHost host(options);
        host.Start();
        std::ifstream in(options.dataDir / "ports.json");
        nlohmann::json ports = nlohmann::json::parse(in);
        // Compares the whole object, so an entry for a service that does not run would fail the
        // test.
        EXPECT_EQ(ports, nlohmann::json({{"backend", host.port("backend")}}));
        EXPECT_GT(host.port("backend"), 0);
        EXPECT_EQ(host.port("relay"), 0);
        firstKey = host.relayTokenKey();
        EXPECT_EQ(firstKey.size(), 64u);
    }
    struct stat secret {};
    ASSERT_EQ(::stat((options.dataDir / "secrets" / "relay_token_key").c_str(), &secret), 0);
    // The mask drops the file type bits of st_mode and leaves the permissions; 0600 is read and
    // write for the owner alone.
    EXPECT_EQ(secret.st_mode & 0777, 0600u);
    ServerHost again(options);
    again.Start();
    EXPECT_EQ(again.relayTokenKey(), firstKey);
}

TEST(ServerHost, RelayAndChatNodesStartWithoutTheDatabase) {
    TempDir dir;
    ServerHostOptions options;
    options.dataDir = dir.path() / "data";
    options.only = {"relay", "chat"};
    // Nothing is expected to answer at this address, so a Start that connected to the database
    // would throw.
    options.databaseUrl = "postgresql://127.0.0.1:1/unreachable";
    ServerHost host(options);
    host.Start();
    EXPECT_GT(host.port("relay"), 0);
    EXPECT_GT(host.port("chat"), 0);
}

TEST(ServerHost, ConfigurationFileSetsOptionsAndNamesItsFaults) {
    TempDir dir;
    std::filesystem::path file = dir.path() / "server.toml";
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before LoadServerConfig opens it.
    std::ofstream(file)
        << "data = \"/srv/dc\"\nonly = [\"backend\", \"relay\"]\npublic_host = \"game.example.org\"\n"
           "[ports]\nbackend = 8080\n"
           "[backend]\ntitle_id = \"AB12C\"\nlogins_per_address_per_minute = 0\n"
           "social_url = \"http://social.internal:7354\"\n"
           "[relay]\nhosts = 2\nloops = 1\nmin_cycle_us = 250\nmax_rooms_per_minute = 5\n"
           "[chat]\nmax_messages_per_second = 20\n";
    ServerHostOptions options;
    LoadServerConfig(file, options);
    EXPECT_EQ(options.dataDir, "/srv/dc");
    EXPECT_EQ(options.only, (std::set<std::string>{"backend", "relay"}));
    EXPECT_EQ(options.ports["backend"], 8080);
    EXPECT_EQ(options.backend.titleId, "AB12C");
    EXPECT_EQ(options.publicHost, "game.example.org");
    EXPECT_EQ(options.backend.socialUrl, "http://social.internal:7354");
    EXPECT_EQ(options.backend.loginsPerAddressPerMinute, 0);
    // [backend] is present but has no threads key, so the default must survive; maxMessageBytes
    // below checks the same for [chat].
    EXPECT_EQ(options.backend.threads, BackendOptions{}.threads);
    EXPECT_EQ(options.relay.transport.hosts, 2);
    EXPECT_EQ(options.relay.transport.loops, 1);
    EXPECT_EQ(options.relay.transport.minCycleUs, 250);
    EXPECT_EQ(options.relay.maxRoomsPerMinute, 5);
    EXPECT_EQ(options.chat.transport.maxMessagesPerSecond, 20);
    EXPECT_EQ(options.chat.transport.maxMessageBytes, ChatTransportDefaults().maxMessageBytes);

    // Each text fails at a different point: the port range, the service name, the value type, the
    // TOML syntax, the minimum of hosts and the range of the timeout's type.
    for (const char* bad :
         {"[ports]\nbackend = 70000\n", "only = [\"web\"]\n", "[backend]\nthreads = \"many\"\n", "data = [\n",
          "[relay]\nhosts = 0\n", "[chat]\npeer_timeout_ms = -1\n"}) {
        std::ofstream(file) << bad;
        // Fresh options each round, so nothing assigned before one fault reaches the next case.
        ServerHostOptions ignored;
        EXPECT_THROW(LoadServerConfig(file, ignored), std::runtime_error) << bad;
    }
    EXPECT_THROW(ParseServiceList("backend,web"), std::runtime_error);
    EXPECT_EQ(ParseServiceList("relay,chat"), (std::set<std::string>{"relay", "chat"}));
}

TEST(ServerHost, ARoleNamesTheServicesOfOneClusterProcess) {
    EXPECT_EQ(RoleServices("maker"), (std::set<std::string>{"maker"}));
    EXPECT_EQ(RoleServices("relay"), (std::set<std::string>{"relay"}));
    EXPECT_TRUE(RoleServices("all").empty());
    EXPECT_THROW(RoleServices("social"), std::runtime_error);
    // A role is a single name; comma-separated lists belong to ParseServiceList.
    EXPECT_THROW(RoleServices("backend,relay"), std::runtime_error);

    TempDir dir;
    std::filesystem::path file = dir.path() / "node.toml";
    std::ofstream(file)
        << "role = \"chat\"\nredis = \"unix:///run/redis/redis.sock\"\nredis_prefix = \"eu\"\n"
           "[chat]\nheartbeat_ms = 250\n[relay]\nheartbeat_ms = 500\n";
    ServerHostOptions options;
    LoadServerConfig(file, options);
    // Only the chat is chosen, yet both heartbeats below are set: sections are read whatever the
    // role is.
    EXPECT_EQ(options.only, (std::set<std::string>{"chat"}));
    EXPECT_EQ(options.redisUrl, "unix:///run/redis/redis.sock");
    EXPECT_EQ(options.redisPrefix, "eu");
    EXPECT_EQ(options.chat.heartbeat, std::chrono::milliseconds(250));
    EXPECT_EQ(options.relay.heartbeat, std::chrono::milliseconds(500));
    // In turn: an unknown role, a foreign scheme, a scheme with no host, and a heartbeat under the
    // 10 ms minimum.
    for (const char* bad : {"role = \"web\"\n", "redis = \"http://cache:6379\"\n", "redis = \"redis://\"\n",
                            "[relay]\nheartbeat_ms = 0\n"}) {
        std::ofstream(file) << bad;
        ServerHostOptions ignored;
        EXPECT_THROW(LoadServerConfig(file, ignored), std::runtime_error) << bad;
    }
}

TEST(ServerHost, AnOpenDataFolderIsTightenedAndTheDatabaseFilesAreTheOwnersAlone) {
    TempDir dir;
    ServerHostOptions options;
    options.dataDir = dir.path() / "data";
    options.only = {"backend"};
    std::filesystem::create_directories(options.dataDir);
    // Set explicitly because the umask may already have narrowed the mode that create_directories
    // gave.
    std::filesystem::permissions(options.dataDir, std::filesystem::perms(0755));
    ServerHost host(options);
    host.Start();
    auto mode = [](const std::filesystem::path& path) {
        struct stat info {};
        // 01000 lies outside the 0777 mask, so a missing file can never match an expected mode.
        return ::stat(path.c_str(), &info) == 0 ? info.st_mode & 0777 : 01000u;
    };
    EXPECT_EQ(mode(options.dataDir), 0700u);
    // SQLite keeps the -wal and -shm files beside an open database in WAL mode, so the host must
    // still be running here.
    for (const char* file : {"dicecourt.db", "dicecourt.db-wal", "dicecourt.db-shm"})
        EXPECT_EQ(mode(options.dataDir / file), 0600u) << file;
}
