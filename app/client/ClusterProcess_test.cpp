// The example cluster of deploy/cluster on loopback, every service in a process of its own: two
// back-ends, the maker's server, three relay nodes and two chat nodes on one PostgreSQL and one
// Redis, with dicecourt clients and chat clients logged in through different back-ends.
#include "platform/chat/ChatClient.h"
#include "server/backend/ApiTestClient.h"
#include "server/common/Random.h"
#include "server/common/TestStorage.h"
#include "server/redis/TestRedis.h"

#include <arpa/inet.h>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <netinet/in.h>
#include <set>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace dc {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using nlohmann::json;

const std::string kAppId = "6f1c2a4e-93b0-4d5e-a7c8-2b9e0d4f1a63"; // the back-end's default

// A port of 127.0.0.1 free at the moment of asking.
int FreePort(int type) {
    int fd = ::socket(AF_INET, type, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    socklen_t length = sizeof address;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    ::close(fd);
    return ntohs(address.sin_port);
}

bool WaitFor(const std::function<bool()>& done, std::chrono::milliseconds limit) {
    for (auto deadline = std::chrono::steady_clock::now() + limit;
         std::chrono::steady_clock::now() < deadline;) {
        if (done()) return true;
        std::this_thread::sleep_for(50ms);
    }
    return done();
}

std::string ReadFile(const fs::path& file) {
    std::ifstream in(file);
    return std::string((std::istreambuf_iterator<char>(in)), {});
}

// One dicecourt-server of the cluster, started from the example configuration of its role.
class Node {
public:
    Node(const std::string& role, const fs::path& data, std::vector<std::string> arguments) : data(data) {
        fs::create_directories(data);
        arguments.insert(arguments.begin(),
                         {DC_SERVER_EXECUTABLE, "--config", DC_CLUSTER_EXAMPLE "/" + role + ".toml", "--data",
                          data.string(), "--log-level", "warn"});
        pid = ::fork();
        if (pid == 0) {
            std::freopen((data / "server.log").c_str(), "w", stderr);
            std::vector<char*> argv;
            for (std::string& argument : arguments)
                argv.push_back(argument.data());
            argv.push_back(nullptr);
            ::execv(argv[0], argv.data());
            ::_exit(127);
        }
    }
    ~Node() { Kill(); }

    // Every service of the process listens once it has written ports.json.
    bool Ready() const {
        return WaitFor([&] { return fs::exists(data / "ports.json"); }, 20s);
    }
    void Kill() {
        if (pid <= 0) return;
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
        pid = -1;
    }

    fs::path data;
    pid_t pid = -1;
};

class ClusterProcessTest : public ::testing::Test {
protected:
    void SetUp() override {
        redisUrl = server::TestRedisUrl();
        if (!storage.available || redisUrl.empty())
            GTEST_SKIP() << "run through scripts/with-postgres scripts/with-redis";
        // One set of secrets for the whole cluster, as a deployment gives them.
        for (const char* secret :
             {"DC_RELAY_TOKEN_KEY", "DC_MAKER_APP_KEY", "DC_MAKER_APP_SECRET", "DC_SOCIAL_TOKEN_KEY"})
            ::setenv(secret, server::RandomHex(32).c_str(), 1);
        for (const char* name : {"backend1", "backend2", "maker"})
            ports[name] = FreePort(SOCK_STREAM);
        for (const char* name : {"relayA", "relayB", "relayC", "chat1", "chat2"})
            ports[name] = FreePort(SOCK_DGRAM);
        Start("maker", "maker", "maker", {"--maker-port", Port("maker")});
        for (const char* relay : {"relayA", "relayB", "relayC"})
            Start(relay, "relay", relay, {"--relay-port", Port(relay)});
        for (const char* chat : {"chat1", "chat2"})
            Start(chat, "chat", chat, {"--chat-port", Port(chat)});
        StartBackend("backend1", "backend1");
        StartBackend("backend2", "backend2");
        for (auto& [name, node] : nodes)
            ASSERT_TRUE(node->Ready()) << name << ":\n" << ReadFile(node->data / "server.log");
    }

    void Start(const std::string& name, const std::string& role, const std::string& data,
               std::vector<std::string> arguments) {
        arguments.insert(arguments.end(),
                         {"--database", storage.url, "--redis", redisUrl, "--redis-prefix", prefix});
        nodes[name] = std::make_unique<Node>(role, dir.path() / data, arguments);
    }

    // Each back-end sends its clients to a relay node and a chat node of its own.
    void StartBackend(const std::string& name, const std::string& data) {
        const bool first = name == "backend1";
        Start(name, "backend", data,
              {"--backend-port", Port(name), "--relay-port", Port(first ? "relayA" : "relayB"), "--chat-port",
               Port(first ? "chat1" : "chat2"), "--maker-port", Port("maker")});
    }

    void TearDown() override {
        nodes.clear();
        // A test that stopped early leaves clients running: they end on their scripts' time-outs.
        for (auto& [name, client] : clients)
            if (client.joinable()) client.join();
        if (!redisUrl.empty()) server::DeleteTestKeys(redisUrl, prefix);
    }

    std::string Port(const std::string& name) { return std::to_string(ports.at(name)); }

    // A guest's {PlayFabId, SessionTicket} from one back-end.
    std::pair<std::string, std::string> Guest(const std::string& backend, const std::string& customId) {
        server::ApiTestClient api(ports.at(backend));
        server::ApiAnswer answer = api.Call(
            "LoginWithCustomID", {{"TitleId", "DC14A"}, {"CustomId", customId}, {"CreateAccount", true}});
        EXPECT_EQ(answer.status, 200) << answer.body;
        return {answer.body.value("PlayFabId", ""), answer.body.value("SessionTicket", "")};
    }

    // A dicecourt client logged in through `backend`, running `script` in the background.
    void Client(const std::string& name, const std::string& backend, const std::string& script) {
        const fs::path file = dir.path() / (name + ".script");
        std::ofstream(file) << script;
        const std::string command =
            "timeout 120 " DICECOURT_BINARY " --headless --verbose --server http://127.0.0.1:" +
            Port(backend) + " --script " + file.string() + " --data " + (dir.path() / name).string() + " > " +
            (dir.path() / (name + ".out")).string() + " 2>&1";
        // The thread writes only its own element: clients ending together must not insert into the
        // map at once (a pair of one room does when its relay node dies).
        int& exitStatus = exits[name];
        clients[name] = std::thread([command, &exitStatus] { exitStatus = std::system(command.c_str()); });
    }
    int Finish(const std::string& name) {
        clients.at(name).join();
        return exits.at(name);
    }
    std::string Output(const std::string& name) { return ReadFile(dir.path() / (name + ".out")); }

    server::TestStorage storage{"postgresql"};
    server::TempDir dir;
    std::string redisUrl;
    std::string prefix = "dc-test-cluster:" + server::RandomHex(8); // tests running at once never meet
    std::map<std::string, int> ports;
    std::map<std::string, std::unique_ptr<Node>> nodes;
    std::map<std::string, std::thread> clients;
    std::map<std::string, int> exits;
};

TEST_F(ClusterProcessTest, SessionsSurviveABackEndAndMatchesOnOtherRelayNodesSurviveARelayNode) {
    // A session of one back-end is a session of the other, and outlives the first.
    auto [playerId, ticket] = Guest("backend1", "cluster-guest");
    nodes.at("backend1")->Kill();
    server::ApiTestClient other(ports.at("backend2"));
    server::ApiAnswer data = other.Call("GetUserData", json::object(), ticket);
    EXPECT_EQ(data.status, 200) << data.body;
    StartBackend("backend1", "backend1-again");
    ASSERT_TRUE(nodes.at("backend1")->Ready());

    // Two players, one through each back-end (so on relay nodes A and B first), meet in a random
    // two-player room; it is made on C, the node with nobody on it. The second waits so that
    // both are on their nodes before the first makes the room.
    const std::string meet = "click Canvas/Menu/TwoPlayerButton\n"
                             "click GameConfiguration/PlayButton\n"
                             "until Player0 active 30\n"
                             "until Canvas/LeaveButton active 30\n";
    const std::string backToSplash = "until Canvas/SplashCanvas active 40\n"
                                     "until Canvas/Menu/TwoPlayerButton active 40\n";
    Client("p1", "backend1", "until Canvas/Menu/TwoPlayerButton active 60\nwait 3\n" + meet + backToSplash);
    Client("p2", "backend2", "until Canvas/Menu/TwoPlayerButton active 60\nwait 5\n" + meet + backToSplash);
    server::RedisConnection redis(redisUrl);
    const auto rooms = [&] {
        return redis.Command({"HGETALL", prefix + ":relay:v:1.4:owner"}).elements.size() / 2;
    };
    // The relay ports of the nodes that hold rooms, from the directory and the nodes' heartbeats.
    const auto roomPorts = [&] {
        std::set<std::string> held;
        server::RedisReply owners = redis.Command({"HGETALL", prefix + ":relay:v:1.4:owner"});
        for (size_t i = 1; i < owners.elements.size(); i += 2) {
            std::string beat = redis.Command({"GET", prefix + ":relay:node:" + owners.elements[i].text}).text;
            held.insert(beat.substr(beat.rfind(':') + 1));
        }
        return held;
    };
    ASSERT_TRUE(WaitFor(
        [&] {
            return Output("p1").find("SET TURN CALLED") != std::string::npos &&
                   Output("p2").find("SET TURN CALLED") != std::string::npos;
        },
        60s))
        << Output("p1") << Output("p2");
    ASSERT_EQ(rooms(), 1u);
    EXPECT_EQ(roomPorts(), std::set<std::string>{Port("relayC")});

    // A second pair meets on a node that stays up.
    Client("p3", "backend1",
           "until Canvas/Menu/TwoPlayerButton active 60\nwait 1\n" + meet +
               "wait 15\nuntil Canvas/LeaveButton active 1\n");
    Client("p4", "backend2",
           "until Canvas/Menu/TwoPlayerButton active 60\nwait 3\n" + meet +
               "wait 15\nuntil Canvas/LeaveButton active 1\n");
    ASSERT_TRUE(WaitFor(
        [&] {
            return Output("p3").find("SET TURN CALLED") != std::string::npos &&
                   Output("p4").find("SET TURN CALLED") != std::string::npos;
        },
        60s))
        << Output("p3") << Output("p4");
    ASSERT_EQ(rooms(), 2u);
    EXPECT_EQ(roomPorts().size(), 2u);

    // The first pair's node dies: its players go back to the login splash and to the menu again,
    // the second pair plays on, and the directory forgets the dead node's room.
    nodes.at("relayC")->Kill();
    EXPECT_TRUE(WaitFor([&] { return rooms() == 1; }, 10s));
    EXPECT_FALSE(roomPorts().contains(Port("relayC")));
    EXPECT_EQ(Finish("p1"), 0) << Output("p1");
    EXPECT_EQ(Finish("p2"), 0) << Output("p2");
    EXPECT_EQ(Finish("p3"), 0) << Output("p3");
    EXPECT_EQ(Finish("p4"), 0) << Output("p4");
    for (const char* player : {"p1", "p2", "p3", "p4"})
        EXPECT_EQ(Output(player).find("isbot: True"), std::string::npos)
            << player << " met a computer player";
    for (const char* player : {"p3", "p4"})
        EXPECT_EQ(Output(player).find("Disconnected from photon"), std::string::npos) << Output(player);
}

TEST_F(ClusterProcessTest, AFriendOnTheOtherChatNodeSeesPresenceAndGetsAChallenge) {
    struct Seen : ChatClientListener {
        std::vector<std::string> lines;
        bool Saw(const std::string& line) const {
            return std::find(lines.begin(), lines.end(), line) != lines.end();
        }
        void OnConnected() override { lines.push_back("connected"); }
        void OnDisconnected() override {}
        void OnSubscribed(const std::vector<std::string>&, const std::vector<bool>&) override {}
        void OnPrivateMessage(const std::string& sender, const std::string& message,
                              const std::string&) override {
            lines.push_back("message:" + sender + ":" + message);
        }
        void OnStatusUpdate(const std::string& user, int status, bool, const std::string&) override {
            lines.push_back("status:" + user + ":" + std::to_string(status));
        }
    };
    struct Chatter {
        Seen seen;
        ChatClient client{seen};
        std::string id;
    };
    // Each logs in through its own back-end, takes a relay token there and connects to the chat
    // node that back-end names.
    const auto connect = [&](Chatter& c, const std::string& backend, const std::string& chat,
                             const std::string& guest) {
        auto [id, ticket] = Guest(backend, guest);
        server::ApiTestClient api(ports.at(backend));
        server::ApiAnswer token =
            api.Call("GetPhotonAuthenticationToken", {{"PhotonApplicationId", kAppId}}, ticket);
        ASSERT_EQ(token.status, 200) << token.body;
        c.id = id;
        AuthenticationValues auth;
        auth.userId = id;
        auth.AddAuthParameter("username", id);
        auth.AddAuthParameter("Token", token.body.value("PhotonCustomAuthenticationToken", ""));
        ChatSettings settings;
        settings.port = uint16_t(ports.at(chat));
        ASSERT_TRUE(c.client.Connect(settings, "1.4", auth));
    };
    Chatter watcher, friendOf;
    connect(watcher, "backend1", "chat1", "watcher");
    connect(friendOf, "backend2", "chat2", "friend");
    const auto pump = [&](const std::function<bool()>& done) {
        return WaitFor(
            [&] {
                watcher.client.Service();
                friendOf.client.Service();
                return done();
            },
            10s);
    };
    ASSERT_TRUE(pump([&] { return watcher.seen.Saw("connected") && friendOf.seen.Saw("connected"); }));
    ASSERT_TRUE(watcher.client.AddFriends({friendOf.id}));
    ASSERT_TRUE(friendOf.client.SetOnlineStatus(ChatUserStatus::Online));
    ASSERT_TRUE(pump([&] { return watcher.seen.Saw("status:" + friendOf.id + ":2"); }))
        << ::testing::PrintToString(watcher.seen.lines);
    const std::string challenge = "INVITE_TO_PLAY_PRIVATE;Watcher;2000;12345678";
    ASSERT_TRUE(watcher.client.SendPrivateMessage(friendOf.id, challenge));
    ASSERT_TRUE(pump([&] { return friendOf.seen.Saw("message:" + watcher.id + ":" + challenge); }));

    // The friend's chat node dies: the watcher's node announces it offline.
    nodes.at("chat2")->Kill();
    EXPECT_TRUE(pump([&] { return watcher.seen.Saw("status:" + friendOf.id + ":0"); }));
}

} // namespace
} // namespace dc
