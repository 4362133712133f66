/*
 * Adds the relay load run to the command line and turns its outcome into one line of JSON.
 * AddRelayMode binds the flags to a shared options object, and parsing fills that object before
 * the subcommand's callback hands it to RunRelayLoad. The callback prints the result through
 * RelayLoadJson and sets the caller's exit code.
 */
#include "tools/loadgen/relay_mode.h"

#include "server/backend/BackendOptions.h"
#include "tools/loadgen/relay_load.h"

#include <CLI/CLI.hpp>
#include <cstdio>
#include <iostream>
#include <memory>
#include <nlohmann/json.hpp>

namespace dc::loadgen {

std::string RelayLoadJson(const RelayLoadResult& r) {
    // Keeps three decimals: 1.23456 becomes 1235 after scaling and rounding, then 1.235.
    auto round = [](double value) { return std::round(value * 1000.0) / 1000.0; };
    // The ordered type keeps keys in insertion order; a plain json object would sort them by name.
    nlohmann::ordered_json line = {
        {"rooms", r.rooms},
        {"clients", r.clients},
        {"seconds", r.seconds},
        {"sent", r.sent},
        {"delivered", r.delivered},
        {"delivered_per_s", round(r.seconds > 0 ? double(r.delivered) / r.seconds : 0)},
        {"lost_or_out_of_order", r.lostOrOutOfOrder},
        {"p50_ms", round(r.p50Ms)},
        {"p99_ms", round(r.p99Ms)},
        {"max_ms", round(r.maxMs)},
    };
    if (r.loadCpuPct >= 0) line["load_cpu_pct"] = round(r.loadCpuPct);
    // A known server CPU figure decides for the two memory fields as well, so a negative one
    // leaves all three out of the report.
    if (r.serverCpuPct >= 0) {
        line["server_cpu_pct"] = round(r.serverCpuPct);
        line["server_rss_mb"] = round(r.serverRssMb);
        line["server_kb_per_client"] = round(r.serverKbPerClient);
    }
    if (r.joinFailures > 0) {
        line["join_failures"] = r.joinFailures;
        line["failure_kinds"] = r.failureKinds;
    }
    if (!r.error.empty()) line["error"] = r.error;
    return line.dump();
}

// CLI11 writes into the bound fields while parsing, after this function has returned. The options
// are therefore shared and the callback's copy keeps them alive; exitCode is held by reference and
// must outlive the parse.
void AddRelayMode(CLI::App& app, int& exitCode) {
    auto options = std::make_shared<RelayLoadOptions>();
    // Set before parsing, so --app-id replaces the backend's default only when given.
    options->appId = server::BackendOptions{}.relayAppId;
    CLI::App* relay = app.add_subcommand("relay", "rooms of 4 relay clients sending events to each other");
    relay->add_option("--rooms", options->rooms, "rooms of 4 clients")->check(CLI::Range(1, 100000));
    relay->add_option("--seconds", options->seconds, "length of the send window")
        ->check(CLI::Range(0.1, 3600.0));
    relay->add_option("--interval-ms", options->intervalMs, "each client sends one event this often")
        ->check(CLI::Range(1, 60000));
    relay->add_option("--server", options->server,
                      "HOST:PORT of a running relay, or a comma-separated list of a cluster's nodes "
                      "(default: start one here)");
    relay->add_option("--token-key", options->tokenKey,
                      "that relay's token key (default: DC_RELAY_TOKEN_KEY)");
    relay->add_option("--app-id", options->appId, "relay application id the tokens are issued for");
    relay->add_option("--workers", options->workers, "client threads (default: one per load CPU)");
    relay->add_option("--server-cpus", options->serverCpus, "CPUs of the relay started here, e.g. 0");
    relay->add_option("--server-loops", options->serverLoops, "event-loop threads of the relay started here");
    relay->add_option("--load-cpus", options->loadCpus, "CPUs of the client threads, e.g. 1-14");
    // The delimiter splits one argument into several values: 12,34 yields the two pids 12 and 34.
    relay
        ->add_option("--server-pid", options->serverPids,
                     "processes of --server, for their CPU and memory (comma-separated)")
        ->delimiter(',');
    relay->add_option("--drain", options->drainSeconds, "seconds to wait for the last deliveries");
    relay->add_option("--joins-per-second", options->joinsPerSecond,
                      "players arriving a second, each connecting, authenticating and creating or "
                      "joining its room (default: all at once)");
    relay->callback([options, &exitCode] {
        RelayLoadResult result = RunRelayLoad(*options);
        std::cout << RelayLoadJson(result) << std::endl;
        // Only a run that could not be set up gives 1. Join failures and lost events still exit
        // with 0 and show up just in the JSON.
        exitCode = result.error.empty() ? 0 : 1;
    });
}

} // namespace dc::loadgen
