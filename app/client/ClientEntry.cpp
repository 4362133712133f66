/*
 * Runs the whole game client from its options to an exit code. It first obtains service addresses,
 * either by starting the servers in this process or by asking a given server for them, then builds
 * the device on those addresses. After that exactly one of three drivers advances the world: a
 * script, a window or the headless loop. The order of the locals in RunClient matters, because
 * they are destroyed in reverse: window, then device, then embedded host.
 */
#include "app/client/ClientEntry.h"

#include "account/ClientServices.h"
#include "app/client/ClientDevice.h"
#include "app/client/ServiceDirectory.h"
#include "app/dev/MatchAutoplay.h"
#include "engine/core/RunLogs.h"
#include "engine/core/World.h"
#include "engine/testing/ScriptRunner.h"
#include "server/common/Log.h"
#include "server/host/ServerHost.h"

#include <algorithm>
#include <ostream>
#include <utility>

namespace dc {

namespace {

constexpr int kEmbeddedPeers = 64;

// The embedded default: every service in this process on loopback, on ports the OS chooses.
std::unique_ptr<server::ServerHost> StartEmbeddedServices(const ClientOptions& options,
                                                          ClientServices& services) {
    server::SetLogLevel(options.verbose ? "info" : "warn");
    server::ServerHostOptions serverOptions;
    serverOptions.dataDir = options.dataFolder / "server";
    // One player on loopback: a few threads and peer slots, not a server's for thousands (their
    // slots alone took 11 MB).
    serverOptions.httpThreads = 2;
    for (server::EnetServiceOptions* transport :
         {&serverOptions.relay.transport, &serverOptions.chat.transport}) {
        // One host with 64 peer slots for each of the two transports.
        transport->hosts = 1;
        transport->peersPerHost = kEmbeddedPeers;
    }
    auto host = std::make_unique<server::ServerHost>(serverOptions);
    // The ports are read only after the start, since the OS picks them then.
    host->Start();
    const std::string loopback = "http://127.0.0.1:";
    services.backendUrl = loopback + std::to_string(host->port("backend"));
    services.makerUrl = loopback + std::to_string(host->port("maker"));
    services.socialUrl = loopback + std::to_string(host->port("social"));
    services.makerAppKey = host->makerAppKey();
    services.makerAppSecret = host->makerAppSecret();
    services.relay.server = services.chat.server = "127.0.0.1";
    services.relay.port = static_cast<uint16_t>(host->port("relay"));
    services.chat.port = static_cast<uint16_t>(host->port("chat"));
    // The caller must keep the host as long as the device, because the addresses stored above are
    // served by it.
    return host;
}

WorldOptions ClientWorldOptions(const ClientOptions& options) {
    WorldOptions world;
    // Kept apart from the embedded services' "server" folder under the same data folder.
    world.dataFolder = options.dataFolder / "client";
    world.clock = ClockKind::Real;
    world.seed = options.seed;
    world.logToConsole = false;
    world.logFile = RotateRunLogs(options.dataFolder / "logs", "client");
    return world;
}

constexpr double kBusyFrameSeconds = 0.001;

double MillisecondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

// Returns 0 once the menu is the active scene, and 1 on a quit request or when the time limit
// passes. The scene is tested first, so an arrival in the last frame before the deadline still
// counts.
int RunHeadless(World& world, const ClientOptions& options, std::ostream& out) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(options.timeLimit);
    while (world.scenes().activeSceneName() != "MenuScene") {
        if (world.application().quitRequested()) {
            out << "the client quit before reaching MenuScene (see the log)\n";
            return 1;
        }
        if (std::chrono::steady_clock::now() > deadline) {
            out << "MenuScene was not reached within " << options.timeLimit << " s\n";
            return 1;
        }
        world.tick();
        // At most a frame a millisecond while something is due; asleep while nothing is.
        const double due = world.clock().RealSecondsFor(world.nextFrameDelay());
        world.wakeups().Wait(std::clamp(due, kBusyFrameSeconds, kLongestNapSeconds));
    }
    return 0;
}

} // namespace

int RunClient(const ClientOptions& options, SceneArt& art, std::ostream& out) {
    ClientServices services;
    // Declared before the device so that it is destroyed after it: the device's destructor still
    // needs the back-end for its last writes. It stays null when a server address is given.
    std::unique_ptr<server::ServerHost> host;
    if (options.serverUrl.empty()) {
        host = StartEmbeddedServices(options, services);
    } else if (std::string error; !FetchServiceDirectory(options.serverUrl, services, error)) {
        out << "cannot reach the server at " << options.serverUrl << ": " << error << "\n";
        return 1;
    }
    // Set after both branches, as it comes from the options whichever way the addresses were
    // found.
    services.installReferrer = options.installReferrer;

    ClientDevice device(services, ClientWorldOptions(options), art);
    World& world = device.world();
    ShowOnConsole(world.log(), options.verbose);
    std::shared_ptr<void> window; // closed before the world goes
    // A null window means that opening failed, and the client ends with 1.
    if (options.window && !(window = options.window->open(world, out))) return 1;
    if (options.autoplay && !options.window) AutoplayEveryMatch(world, options.matchTimeScale);
    // The start-up's figure: from the process start to the first arrival in the menu.
    bool arrived = false;
    // Added before any of the drivers below runs, so the first arrival is seen whichever one is
    // used.
    world.scenes().sceneLoaded.AddListener([&](const std::string& scene) {
        // The exchange marks the first arrival; later returns to the menu find it already true and
        // print nothing.
        if (scene != "MenuScene" || std::exchange(arrived, true)) return;
        out << "MenuScene after " << static_cast<long>(MillisecondsSince(options.startedAt)) << " ms"
            << std::endl;
    });

    // A script takes precedence: with a window as well, the window is open but the script drives
    // the client.
    if (options.script) return RunScriptFile(world, *options.script, out);
    if (options.window) return options.window->play(world);
    return RunHeadless(world, options, out);
}

} // namespace dc
