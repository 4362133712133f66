#include "tools/loadgen/hostile_mode.h"

#include "server/backend/BackendOptions.h"
#include "server/common/Log.h"
#include "server/common/TestStorage.h"
#include "server/host/ServerHost.h"
#include "server/maker/MakerAdmin.h"
#include "tools/loadgen/backend_load.h"
#include "tools/loadgen/hostile_attacks.h"
#include "tools/loadgen/relay_load.h"

#include <fstream>
#include <future>
#include <iostream>
#include <set>
#include <sstream>

namespace dc::loadgen {
namespace {

struct HostileOptions {
    std::string data;   // the data folder of a running dicecourt-server (ports, secrets, files)
    std::string server; // HOST:PORT of its back-end, when not the one in ports.json
    std::vector<std::string> attacks;
    double seconds = 5;
    bool together = false;
    int serverPid = 0;
    double normalRate = 8; // guest logins per second of the normal players (under the address limit)
    int64_t dailyLimit = -1;
};

std::string ReadFile(const std::filesystem::path& file) {
    std::ifstream in(file);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// A running server described by its data folder, or one started here on a temporary folder.
struct Services {
    HostileTarget target;
    std::string relayTokenKey;
    std::unique_ptr<server::TempDir> dir;
    std::unique_ptr<server::ServerHost> host;

    // The 1 MB file the range attack asks for, put among the maker's promotion files.
    static std::string AddRangeFile(const std::filesystem::path& dataDir) {
        std::filesystem::create_directories(dataDir / "maker-files");
        std::ofstream(dataDir / "maker-files" / "hostile-ranges.bin") << std::string(1 << 20, 'r');
        return "hostile-ranges.bin";
    }

    explicit Services(const HostileOptions& options) {
        if (options.data.empty()) {
            server::SetLogLevel("error");
            dir = std::make_unique<server::TempDir>();
            // The maker's configuration goes in before it starts, so the limit holds at once.
            target.dailyLimit = 100;
            std::ofstream(dir->path() / "limits.json") << R"({"dailyLimits": {"Gem": {"*": 100}}})";
            maker::AdminLoadConfig(*server::OpenDatabase("", dir->path()), dir->path() / "limits.json");
            server::ServerHostOptions hostOptions;
            hostOptions.dataDir = dir->path();
            hostOptions.only = {"backend", "maker", "relay"};
            host = std::make_unique<server::ServerHost>(hostOptions);
            host->Start();
            target.backend = host->port("backend");
            target.maker = host->port("maker");
            target.relay = host->port("relay");
            target.makerKey = host->makerAppKey();
            target.makerSecret = host->makerAppSecret();
            relayTokenKey = host->relayTokenKey();
            target.rangeFile = AddRangeFile(dir->path());
            return;
        }
        std::filesystem::path data = options.data;
        nlohmann::json ports = nlohmann::json::parse(ReadFile(data / "ports.json"));
        target.backend = ports.value("backend", 0);
        target.maker = ports.value("maker", 0);
        target.relay = ports.value("relay", 0);
        target.makerKey = ReadFile(data / "secrets" / "maker_app_key");
        target.makerSecret = ReadFile(data / "secrets" / "maker_app_secret");
        relayTokenKey = ReadFile(data / "secrets" / "relay_token_key");
        target.dailyLimit = options.dailyLimit;
        target.rangeFile = AddRangeFile(data);
        if (!options.server.empty())
            target.backend = std::stoi(options.server.substr(options.server.rfind(':') + 1));
    }
};

BackendLoadResult NormalPlayers(const Services& services, double seconds, double rate) {
    BackendLoadOptions normal;
    normal.seconds = seconds;
    normal.players = 8;
    normal.rate = rate;
    normal.server = services.target.host + ":" + std::to_string(services.target.backend);
    return RunBackendLoad(normal);
}

nlohmann::json NormalJson(const BackendLoadResult& result) {
    nlohmann::json line = {{"logins_per_s", result.loginsPerSecond},
                           {"updates_per_s", result.updatesPerSecond},
                           {"p99_ms", result.p99Ms},
                           {"errors", result.errors}};
    if (!result.error.empty()) line["error"] = result.error;
    return line;
}

// Peak and present resident memory of a process, in MB.
nlohmann::json MemoryOf(int pid) {
    std::ifstream status("/proc/" + (pid > 0 ? std::to_string(pid) : std::string("self")) + "/status");
    nlohmann::json memory;
    for (std::string line; std::getline(status, line);)
        for (const char* key : {"VmHWM", "VmRSS"})
            if (line.starts_with(std::string(key) + ":"))
                memory[key == std::string("VmHWM") ? "peak_rss_mb" : "rss_mb"] =
                    std::stol(line.substr(6)) / 1024;
    return memory;
}

std::vector<Attack> Chosen(const HostileOptions& options) {
    std::vector<Attack> chosen;
    for (const Attack& attack : Attacks())
        if (options.attacks.empty() ||
            std::find(options.attacks.begin(), options.attacks.end(), attack.name) != options.attacks.end())
            chosen.push_back(attack);
    return chosen;
}

void PrintAttack(const Attack& attack, const AttackReport& report, const nlohmann::json& normal) {
    std::cout << nlohmann::json{{"attack", attack.name},
                                {"tried", report.tried},
                                {"outcome", report.outcome},
                                {"held", report.held},
                                {"normal", normal}}
                     .dump()
              << std::endl;
}

// One attack after the other, each with the normal players beside it.
int OneByOne(const HostileOptions& options, const Services& services) {
    int failures = 0;
    for (const Attack& attack : Chosen(options)) {
        auto normal = std::async(
            std::launch::async, [&] { return NormalPlayers(services, options.seconds, options.normalRate); });
        AttackReport report = attack.run(services.target, options.seconds);
        BackendLoadResult result = normal.get();
        failures += result.errors > 0 || !result.error.empty() || !report.held;
        PrintAttack(attack, report, NormalJson(result));
    }
    return failures == 0 ? 0 : 1;
}

// Every attack at once, with the normal players and a normal relay room beside them.
int AllAtOnce(const HostileOptions& options, const Services& services) {
    auto normal = std::async(std::launch::async,
                             [&] { return NormalPlayers(services, options.seconds, options.normalRate); });
    auto room = std::async(std::launch::async, [&] {
        RelayLoadOptions relay;
        relay.rooms = 1;
        relay.seconds = options.seconds;
        relay.intervalMs = 100;
        relay.server = services.target.host + ":" + std::to_string(services.target.relay);
        relay.tokenKey = services.relayTokenKey;
        relay.appId = server::BackendOptions{}.relayAppId;
        relay.workers = 1;
        relay.drainSeconds = 2;
        return RunRelayLoad(relay);
    });
    std::vector<std::pair<Attack, std::future<AttackReport>>> running;
    for (const Attack& attack : Chosen(options))
        running.emplace_back(
            attack, std::async(std::launch::async, attack.run, std::cref(services.target), options.seconds));
    std::vector<std::pair<Attack, AttackReport>> reports;
    for (auto& [attack, report] : running)
        reports.emplace_back(attack, report.get());
    BackendLoadResult players = normal.get();
    RelayLoadResult relay = room.get();
    nlohmann::json normalLine = NormalJson(players);
    for (auto& [attack, report] : reports)
        PrintAttack(attack, report, normalLine);
    nlohmann::json summary = {{"together", Chosen(options).size()},
                              {"normal", normalLine},
                              {"relay_room",
                               {{"sent", relay.sent},
                                {"delivered", relay.delivered},
                                {"lost_or_out_of_order", relay.lostOrOutOfOrder},
                                {"p99_ms", relay.p99Ms}}},
                              {"server_memory", MemoryOf(options.serverPid)}};
    if (!relay.error.empty()) summary["relay_room"]["error"] = relay.error;
    std::cout << summary.dump() << std::endl;
    bool held =
        std::all_of(reports.begin(), reports.end(), [](const auto& entry) { return entry.second.held; });
    bool clean = held && players.errors == 0 && players.error.empty() && relay.error.empty() &&
                 relay.lostOrOutOfOrder == 0 && relay.delivered > 0;
    return clean ? 0 : 1;
}

} // namespace

const std::vector<Attack>& Attacks() {
    static const std::vector<Attack> attacks = {
        {"slow-head", SlowHeads},
        {"idle-connections", IdleConnections},
        {"chunked-upload", ChunkedUploads},
        {"overlapping-ranges", OverlappingRanges},
        {"two-content-lengths", TwoContentLengths},
        {"throwaway-logins", ThrowawayLogins},
        {"reset-tokens", RandomResetTokens},
        {"signed-replay", SignedReplay},
        {"made-up-sources", MadeUpSources},
        {"silent-relay-peers", SilentRelayPeers},
    };
    return attacks;
}

void AddHostileMode(CLI::App& app, int& exitCode) {
    auto options = std::make_shared<HostileOptions>();
    CLI::App* hostile = app.add_subcommand(
        "hostile", "attacks on the services, each beside a normal load: one JSON line per attack");
    hostile->add_option("--data", options->data,
                        "data folder of a running dicecourt-server: its ports, secrets and files "
                        "(default: start the services here)");
    hostile->add_option("--server", options->server,
                        "HOST:PORT of its back-end, when not the one in ports.json");
    hostile->add_option("--attacks", options->attacks, "attacks to run (default: all)")->delimiter(',');
    hostile->add_option("--seconds", options->seconds, "length of each attack")
        ->check(CLI::Range(0.1, 600.0));
    hostile->add_flag("--together", options->together, "run every attack at once, with a normal relay room");
    hostile->add_option("--server-pid", options->serverPid, "the server process, for its memory");
    hostile->add_option("--normal-rate", options->normalRate,
                        "guest logins per second of the normal players");
    hostile->add_option("--daily-limit", options->dailyLimit,
                        "the server's \"*\" daily limit of Gem, to report beside what was paid");
    hostile->callback([options, &exitCode] {
        for (const std::string& name : options->attacks) {
            std::set<std::string> known;
            for (const Attack& attack : Attacks())
                known.insert(attack.name);
            if (!known.contains(name)) throw CLI::ValidationError("--attacks", "unknown attack " + name);
        }
        Services services(*options);
        exitCode = options->together ? AllAtOnce(*options, services) : OneByOne(*options, services);
    });
}

} // namespace dc::loadgen
