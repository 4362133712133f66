#pragma once

#include "wire/Codec.h"

#include <enet/enet.h>

namespace dc::wire {

// Relay and chat traffic uses one ENet channel, every message reliable and ordered.
constexpr uint8_t kChannel = 0;
constexpr size_t kChannelCount = 1;

// enet_initialize once per process, from any thread.
void EnsureEnetInitialized();

// Queues one encoded message on a peer (sent at the host's next service or flush).
// Returns false when the peer refused it (not connected).
bool SendBytes(ENetPeer* peer, const Bytes& bytes);

} // namespace dc::wire
