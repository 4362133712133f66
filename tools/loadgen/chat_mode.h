#pragma once

namespace CLI {
class App;
}

namespace dc::loadgen {

// Registers `chat --clients N --friends K [--seconds S] [--threads T] [--server HOST:PORT]`: N chat clients,
// each watching the presence of K others, connect, go online and half of them disconnect at random moments;
// one JSON line with the presence notices expected and delivered and their latency.
void AddChatMode(CLI::App& app, int& exitCode);

} // namespace dc::loadgen
