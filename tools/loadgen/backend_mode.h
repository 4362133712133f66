#pragma once

namespace CLI {
class App;
}

namespace dc::loadgen {

// Registers `backend --seconds S [--players N] [--server HOST:PORT] ...` on the loadgen's command
// line; the subcommand prints one JSON line and sets `exitCode`.
void AddBackendMode(CLI::App& app, int& exitCode);

} // namespace dc::loadgen
