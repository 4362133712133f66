// dicecourt-loadgen: drives many clients against the services and prints the figures as JSON.
#include "tools/loadgen/backend_mode.h"
#include "tools/loadgen/chat_mode.h"
#include "tools/loadgen/hostile_mode.h"
#include "tools/loadgen/match_mode.h"
#include "tools/loadgen/matchmaking_mode.h"
#include "tools/loadgen/relay_mode.h"
#include "tools/loadgen/udp_mode.h"

#include <CLI/CLI.hpp>
#include <csignal>

int main(int argc, char** argv) {
    std::signal(SIGPIPE, SIG_IGN);
    CLI::App app{"Dice Court load generator"};
    app.require_subcommand(1);
    int exitCode = 0;
    dc::loadgen::AddBackendMode(app, exitCode);
    dc::loadgen::AddChatMode(app, exitCode);
    dc::loadgen::AddHostileMode(app, exitCode);
    dc::loadgen::AddRelayMode(app, exitCode);
    dc::loadgen::AddMatchMode(app, exitCode);
    dc::loadgen::AddMatchmakingMode(app, exitCode);
    dc::loadgen::AddUdpMode(app, exitCode);
    CLI11_PARSE(app, argc, argv);
    return exitCode;
}
