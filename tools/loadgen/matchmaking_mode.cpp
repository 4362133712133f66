/*
 * Hooks the matchmaking load run into the command line as a subcommand. Parsing writes each flag
 * straight into one shared options struct, and the subcommand's callback then hands that struct to
 * the run, prints the result as JSON on standard output and leaves the verdict in the caller's
 * exit code.
 */
#include "tools/loadgen/matchmaking_mode.h"

#include "server/backend/BackendOptions.h"
#include "tools/loadgen/matchmaking_load.h"

#include <CLI/CLI.hpp>
#include <iostream>
#include <memory>

namespace dc::loadgen {

void AddMatchmakingMode(CLI::App& app, int& exitCode) {
    // Shared, because parsing happens after this function has returned: the flags are bound to the
    // struct's fields by reference, and the callback's copy of the pointer keeps them alive until
    // then.
    auto options = std::make_shared<MatchmakingLoadOptions>();
    // Without --app-id the run uses the id a back-end has by default, so the two agree unless one
    // is changed.
    options->appId = server::BackendOptions{}.relayAppId;
    CLI::App* mode = app.add_subcommand(
        "matchmaking",
        "client worlds log in, queue for random matches and private rooms, play them and queue again");
    mode->add_option("--clients", options->clients, "client worlds")->check(CLI::Range(1, 100000));
    mode->add_option("--seconds", options->seconds, "real seconds of queueing")
        ->check(CLI::Range(0.1, 86400.0));
    mode->add_option("--mix", options->mix, "weights of the queues, e.g. two=45,four=35,private=20");
    mode->add_option("--time-scale", options->timeScale, "clock seconds per real second")
        ->check(CLI::Range(0.1, 1000.0));
    mode->add_option("--threads", options->threads, "threads that tick the client worlds")
        ->check(CLI::Range(1, 256));
    mode->add_option("--frame-ms", options->frameMs,
                     "real milliseconds at least between two frames of one client world")
        ->check(CLI::Range(0.1, 1000.0));
    mode->add_option("--logins-per-second", options->loginsPerSecond,
                     "clients starting per second (0: all at once)")
        ->check(CLI::Range(0.0, 1e6));
    mode->add_option("--backend", options->backend,
                     "http://HOST:PORT of a running back-end (default: start back-end and relay here)");
    mode->add_option("--relay", options->relay,
                     "HOST:PORT of that server's relay, or its cluster's relay nodes separated by commas");
    mode->add_option("--redis", options->redisUrl,
                     "redis://HOST:PORT or unix:///PATH: the relays started here keep their lobby in it");
    // The range covers the count alone; that --redis came with it is not checked here.
    mode->add_option("--relay-nodes", options->relayNodes,
                     "relay nodes started here (more than one needs --redis)")
        ->check(CLI::Range(1, 16));
    mode->add_option("--app-id", options->appId, "relay application id the back-end issues tokens for");
    mode->add_option("--queue-limit", options->queueLimit, "real seconds a client may wait for its match");
    mode->add_option("--match-limit", options->matchLimit, "real seconds a match may take");
    mode->add_option("--desync-records", options->desyncFolder,
                     "folder for each device's record of every desynced match");
    // exitCode is held by reference, so the caller's variable must outlive the parse.
    mode->callback([options, &exitCode] {
        const MatchmakingLoadResult result = RunMatchmakingLoad(*options);
        std::cout << MatchmakingLoadJson(result) << std::endl;
        // A run that finished no match fails even without errors: 0 errors, 0 desyncs and 0
        // completed give 1, as do 12 completed with 1 desynced. Login retries do not count.
        exitCode = result.errors == 0 && result.desynced == 0 && result.completed > 0 ? 0 : 1;
    });
}

} // namespace dc::loadgen
