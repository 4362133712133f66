/*
 * Turns command-line options into a back-end load run and its result into one JSON line. Each
 * option writes straight into a shared BackendLoadOptions; when the subcommand is parsed, its
 * callback passes them to RunBackendLoad, prints the rates and latencies, and sets the caller's
 * exit code.
 */
#include "tools/loadgen/backend_mode.h"

#include "tools/loadgen/backend_load.h"

#include <CLI/CLI.hpp>
#include <cmath>
#include <iostream>
#include <nlohmann/json.hpp>

namespace dc::loadgen {

void AddBackendMode(CLI::App& app, int& exitCode) {
    // Shared because CLI11 fills these fields while parsing, after this function has returned; the
    // callback's copy of the pointer keeps them alive. exitCode is held by reference, so the
    // caller's variable must outlive the parse.
    auto options = std::make_shared<BackendLoadOptions>();
    CLI::App* backend = app.add_subcommand(
        "backend", "virtual players: guest login, full data load, three data updates, repeated");
    backend->add_option("--seconds", options->seconds, "length of the run")
        ->required()
        ->check(CLI::Range(0.1, 3600.0));
    backend->add_option("--players", options->players, "virtual players, one connection each")
        ->check(CLI::Range(1, 10000));
    backend->add_option("--server", options->server,
                        "HOST:PORT of a running back-end (default: start one here)");
    backend->add_option("--database", options->database,
                        "storage of the back-end started here (default SQLite)");
    backend->add_option("--rate", options->rate,
                        "target logins per second over all players (default: unpaced)");
    // The upper bound matches the three data updates of a cycle; a larger batch could never fill.
    backend
        ->add_option("--pipeline", options->pipeline,
                     "data updates of a cycle sent at once on a connection (1 = one at a time)")
        ->check(CLI::Range(1, 3));
    backend->add_option("--threads", options->threads, "threads driving the players' connections")
        ->check(CLI::Range(1, 256));
    backend->add_option("--title-id", options->titleId, "title identifier sent with the logins");
    backend->add_option("--server-cpus", options->serverCpus, "CPUs of the back-end started here, e.g. 0,1");
    backend->add_option("--load-cpus", options->loadCpus, "CPUs of the virtual players, e.g. 2-14");
    backend->callback([options, &exitCode] {
        BackendLoadResult result = RunBackendLoad(*options);
        // Two decimals: 1.23456 becomes 123.456, then 123, then 1.23.
        auto round = [](double value) { return std::round(value * 100) / 100; };
        nlohmann::json line = {{"logins_per_s", round(result.loginsPerSecond)},
                               {"updates_per_s", round(result.updatesPerSecond)},
                               {"p50_ms", round(result.p50Ms)},
                               {"p99_ms", round(result.p99Ms)},
                               {"errors", result.errors}};
        if (!result.error.empty()) line["error"] = result.error;
        std::cout << line.dump() << std::endl;
        // A single failed call is enough for exit code 1, even though the measured figures were
        // printed.
        exitCode = result.error.empty() && result.errors == 0 ? 0 : 1;
    });
}

} // namespace dc::loadgen
