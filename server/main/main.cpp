// dicecourt-server: runs the chosen services until SIGINT or SIGTERM.
#include "server/common/DataFolder.h"
#include "server/common/Log.h"
#include "server/host/ServerHost.h"
#include "server/maker/MakerAdminCommand.h"

#include <CLI/CLI.hpp>
#include <csignal>
#include <iostream>
#include <malloc.h>
#include <sys/stat.h>

using namespace dc::server;

int main(int argc, char** argv) {
    CLI::App app{"Dice Court services: back-end, relay, chat, maker's server, social network"};
    std::string configFile, dataDir, only, role, databaseUrl, redisUrl, redisPrefix, host, logLevel = "info";
    std::map<std::string, int> ports;
    app.add_option("--config", configFile, "TOML configuration file")->check(CLI::ExistingFile);
    app.add_option("--data", dataDir, "data folder (SQLite file, secrets, ports.json)");
    app.add_option("--only", only, "comma-separated services to run: backend,relay,chat,maker,social");
    app.add_option("--role", role, "one process of a cluster: backend, maker, relay, chat or all")
        ->excludes(app.get_option("--only"));
    app.add_option("--database", databaseUrl, "postgresql://... (default: SQLite in the data folder)");
    app.add_option("--redis", redisUrl, "redis://HOST:PORT or unix:///PATH, shared by a cluster's nodes");
    app.add_option("--redis-prefix", redisPrefix,
                   "start of every Redis key of this cluster (default dicecourt)");
    app.add_option("--host", host, "address to listen on (default 127.0.0.1)");
    app.add_option("--log-level", logLevel, "debug, info, warn or error");
    for (const char* service : {"backend", "relay", "chat", "maker", "social"})
        app.add_option(std::string("--") + service + "-port", ports[service],
                       std::string("port of the ") + service + " service (default " +
                           std::to_string(DefaultServicePorts().at(service)) + "; 0 = the OS chooses)")
            ->check(CLI::Range(0, 65535));
    std::string makerAppKey, makerAppSecret;
    app.add_option("--maker-app-key", makerAppKey, "the maker's application key (default: generated)");
    app.add_option("--maker-app-secret", makerAppSecret, "the maker's signing secret (default: generated)");
    dc::maker::MakerAdminCommand makerAdmin(app);
    CLI11_PARSE(app, argc, argv);

    // Block the stop signals before any thread starts, so that only sigwait below receives them.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
    std::signal(SIGPIPE, SIG_IGN);
    // Whatever the folder's mode, every file the services create is the owner's alone.
    ::umask(077);
    // Freed memory is handed back to the system only past 64 MiB per arena: trimming each time a
    // request's buffers go cost a system call and a TLB flush on every core, about a tenth of
    // the back-end's time under load.
    ::mallopt(M_TRIM_THRESHOLD, 64 << 20);
    ::mallopt(M_MMAP_THRESHOLD, 1 << 20);

    try {
        SetLogLevel(logLevel);
        ServerHostOptions options;
        if (!configFile.empty()) LoadServerConfig(configFile, options);
        if (!dataDir.empty()) options.dataDir = dataDir;
        if (!only.empty()) options.only = ParseServiceList(only);
        if (!role.empty()) options.only = RoleServices(role);
        if (!databaseUrl.empty()) options.databaseUrl = databaseUrl;
        if (!redisUrl.empty()) {
            CheckRedisUrl(redisUrl);
            options.redisUrl = redisUrl;
        }
        if (!redisPrefix.empty()) options.redisPrefix = redisPrefix;
        if (!host.empty()) options.host = host;
        for (const auto& [service, port] : ports)
            if (app.count("--" + service + "-port")) options.ports[service] = port;
        // Started on its own, the server listens where its clients expect it.
        for (const auto& [service, port] : DefaultServicePorts())
            options.ports.emplace(service, port);
        if (!makerAppKey.empty()) options.makerAppKey = makerAppKey;
        if (!makerAppSecret.empty()) options.makerAppSecret = makerAppSecret;
        if (makerAdmin.chosen()) {
            SecureDataFolder(options.dataDir);
            makerAdmin.Run(*OpenDatabase(options.databaseUrl, options.dataDir));
            return 0;
        }

        ServerHost server(std::move(options));
        server.Start();
        int received = 0;
        sigwait(&stopSignals, &received);
        LogEvent("info", "stopping", {{"signal", received == SIGINT ? "SIGINT" : "SIGTERM"}});
        server.Stop();
    } catch (const std::exception& e) {
        LogEvent("error", "server_failed", {{"reason", e.what()}});
        return 1;
    }
    return 0;
}
