#pragma once

namespace CLI {
class App;
}

namespace dc::loadgen {

// `dicecourt-loadgen matchmaking`: client worlds queueing for matches and playing them.
void AddMatchmakingMode(CLI::App& app, int& exitCode);

} // namespace dc::loadgen
