#pragma once

namespace CLI {
class App;
}

namespace dc::loadgen {

// Registers `relay --rooms R --seconds S --interval-ms P [--server HOST:PORT]` on the loadgen's
// command line; the subcommand prints one JSON line and sets `exitCode`.
void AddRelayMode(CLI::App& app, int& exitCode);

} // namespace dc::loadgen
