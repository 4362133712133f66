#include "tools/loadgen/match_mode.h"

#include "server/backend/BackendOptions.h"
#include "tools/loadgen/match_load.h"

#include <CLI/CLI.hpp>
#include <iostream>
#include <memory>

namespace dc::loadgen {

void AddMatchMode(CLI::App& app, int& exitCode) {
    auto options = std::make_shared<MatchLoadOptions>();
    options->appId = server::BackendOptions{}.relayAppId;
    CLI::App* match =
        app.add_subcommand("match", "whole online matches of headless client worlds over the relay");
    match->add_option("--matches", options->matches, "matches to play")->check(CLI::Range(1, 100000));
    match->add_option("--devices", options->devices, "seats of each match")->check(CLI::IsMember({2, 4}));
    match
        ->add_option("--humans", options->humans,
                     "client worlds per match; the other seats are computer seats")
        ->check(CLI::Range(1, 4));
    match->add_option("--time-scale", options->timeScale, "clock seconds per real second")
        ->check(CLI::Range(0.1, 1000.0));
    match->add_option("--parallel", options->parallel, "matches played at once")->check(CLI::Range(1, 1000));
    match->add_option("--backend", options->backend,
                      "http://HOST:PORT of a running back-end (default: start back-end and relay here)");
    match->add_option("--relay", options->relay, "HOST:PORT of that server's relay");
    match
        ->add_option("--chaos", options->chaos,
                     "fraction of client worlds that drop out of their match at a random moment")
        ->check(CLI::Range(0.0, 1.0));
    match->add_option("--chaos-window", options->chaosWindow,
                      "clock seconds after the start within which the drops fall");
    match->add_option("--app-id", options->appId, "relay application id the back-end issues tokens for");
    match->callback([options, &exitCode] {
        if (options->humans > options->devices) {
            std::cerr << "--humans cannot exceed --devices\n";
            exitCode = 2;
            return;
        }
        const MatchLoadResult result = RunMatchLoad(*options);
        std::cout << MatchLoadJson(result) << std::endl;
        exitCode = result.completed + result.abandoned == result.matches && result.desynced == 0 &&
                           result.unverified == 0 && result.coinErrors == 0
                       ? 0
                       : 1;
    });
}

} // namespace dc::loadgen
