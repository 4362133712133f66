/*
 * Starts ENet at most once per process and hands encoded messages to a peer as reliable packets.
 */
#include "wire/EnetTransport.h"

#include <cstdlib>
#include <mutex>

namespace dc::wire {

void EnsureEnetInitialized() {
    static std::once_flag once;
    std::call_once(once, [] {
        if (enet_initialize() == 0) std::atexit(enet_deinitialize);
    });
}

bool SendBytes(ENetPeer* peer, const Bytes& bytes) {
    if (bytes.empty()) return false;
    ENetPacket* packet = enet_packet_create(bytes.data(), bytes.size(), ENET_PACKET_FLAG_RELIABLE);
    if (packet == nullptr) return false;
    // ENet takes over the packet only when the send succeeds; a refused one must be destroyed
    // here.
    if (enet_peer_send(peer, kChannel, packet) != 0) {
        enet_packet_destroy(packet);
        return false;
    }
    return true;
}

} // namespace dc::wire
