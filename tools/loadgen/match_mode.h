#pragma once

namespace CLI {
class App;
}

namespace dc::loadgen {

// Registers `match --matches N --devices 2|4 [--humans K] [--time-scale X] [--chaos P] [--backend URL --relay
// HOST:PORT]` on the loadgen's command line; the subcommand prints one JSON line and sets `exitCode`.
void AddMatchMode(CLI::App& app, int& exitCode);

} // namespace dc::loadgen
