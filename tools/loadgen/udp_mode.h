#pragma once

namespace CLI {
class App;
}

namespace dc::loadgen {

// Registers `udp --destinations N --seconds S --cpu C [--batch B]`: how many small datagrams one
// CPU can send over loopback to N sockets, with nothing else to do. It is the ceiling for a relay
// that sends one datagram per delivery on that CPU. Prints one JSON line, sets `exitCode`.
void AddUdpMode(CLI::App& app, int& exitCode);

} // namespace dc::loadgen
