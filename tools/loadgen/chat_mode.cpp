#include "tools/loadgen/chat_mode.h"

#include "tools/loadgen/chat_load.h"

#include <CLI/CLI.hpp>
#include <cmath>
#include <iostream>
#include <memory>
#include <nlohmann/json.hpp>

namespace dc::loadgen {

namespace {

nlohmann::ordered_json ChatLoadJson(const ChatLoadResult& r) {
    auto round = [](double value) { return std::round(value * 1000.0) / 1000.0; };
    nlohmann::ordered_json line = {
        {"mode", "chat"},
        {"clients", r.clients},
        {"nodes", r.nodes},
        {"friends", r.friends},
        {"connected", r.connected},
        {"connect_s", round(r.connectSeconds)},
        {"notices_expected", r.expected},
        {"notices_delivered", r.delivered},
        {"unexpected", r.unexpected},
        {"p50_ms", round(r.p50Ms)},
        {"p99_ms", round(r.p99Ms)},
        {"max_ms", round(r.maxMs)},
        {"client_delay_p99_ms", round(r.clientDelayP99Ms)},
        {"service_cpu", round(r.serviceCpu)},
        {"client_cpu", round(r.clientCpu)},
        {"service_drops", r.serviceDrops},
        {"client_drops", r.clientDrops},
        {"client_datagrams", r.clientDatagrams},
        {"errors", r.errors},
    };
    if (r.serviceCpu < 0) line.erase("service_cpu");
    if (!r.error.empty()) line["error"] = r.error;
    return line;
}

} // namespace

void AddChatMode(CLI::App& app, int& exitCode) {
    auto options = std::make_shared<ChatLoadOptions>();
    CLI::App* chat = app.add_subcommand("chat", "chat clients watching each other's presence");
    chat->add_option("--clients", options->clients, "chat clients")->check(CLI::Range(2, 100000));
    chat->add_option("--friends", options->friends, "friends each client watches")
        ->check(CLI::Range(1, 1024));
    chat->add_option("--seconds", options->seconds, "each phase's changes spread over this long")
        ->check(CLI::Range(0.1, 3600.0));
    chat->add_option("--threads", options->threads, "client threads")->check(CLI::Range(1, 64));
    chat->add_option("--nodes", options->nodes, "chat nodes started here (more than one needs --redis)")
        ->check(CLI::Range(1, 16));
    chat->add_option("--redis", options->redisUrl, "redis://HOST:PORT or unix:///PATH the nodes share");
    chat->add_option("--server", options->server,
                     "HOST:PORT of a running chat service, or a comma-separated list of a cluster's nodes "
                     "(default: start --nodes here)");
    chat->add_option("--token-key", options->tokenKey,
                     "that service's relay token key (default: DC_RELAY_TOKEN_KEY)");
    chat->add_option("--app-id", options->appId, "relay application id the tokens are issued for");
    chat->add_option("--server-pid", options->serverPids,
                     "processes of --server, for their CPU (comma-separated)")
        ->delimiter(',');
    chat->add_option("--server-cpus", options->serverCpus, "CPUs of the chat service started here, e.g. 0-3");
    chat->add_option("--load-cpus", options->loadCpus, "CPUs of the client threads, e.g. 4-9");
    chat->callback([options, &exitCode] {
        const ChatLoadResult result = RunChatLoad(*options);
        std::cout << ChatLoadJson(result).dump() << std::endl;
        const bool complete =
            result.error.empty() && result.delivered == result.expected && result.errors == 0;
        exitCode = complete ? 0 : 1;
    });
}

} // namespace dc::loadgen
