#include "server/common/EnetService.h"
#include "wire/EnetTransport.h"

#include <atomic>
#include <enet/enet.h>
#include <gtest/gtest.h>
#include <set>
#include <thread>

namespace dc::server {
namespace {

using namespace std::chrono_literals;

// Any message authenticates its peer.
class AuthenticateOnMessage : public EnetHandler {
public:
    explicit AuthenticateOnMessage(EnetService& service) : service(service) {}
    void OnConnected(PeerRef) override {}
    void OnMessage(PeerRef peer, std::span<const uint8_t>) override { service.MarkAuthenticated(peer); }
    void OnDisconnected(PeerRef) override {}

private:
    EnetService& service;
};

// A client socket on its own loopback address holding several peers to the service.
class Clients {
public:
    Clients(uint16_t port, const char* source, size_t count) {
        ENetAddress local{};
        enet_address_set_host_ip(&local, source);
        host = enet_host_create(&local, count, wire::kChannelCount, 0, 0);
        ENetAddress server{};
        enet_address_set_host_ip(&server, "127.0.0.1");
        server.port = port;
        for (size_t i = 0; i < count; ++i)
            peers.push_back(enet_host_connect(host, &server, wire::kChannelCount, 0));
    }
    ~Clients() { enet_host_destroy(host); }

    // Serves the socket until `done` holds or two seconds pass.
    bool ServeUntil(const std::function<bool()>& done) {
        for (auto until = std::chrono::steady_clock::now() + 2s; std::chrono::steady_clock::now() < until;) {
            ENetEvent event;
            while (enet_host_service(host, &event, 5) > 0) {
                if (event.type == ENET_EVENT_TYPE_CONNECT) connected.insert(event.peer);
                if (event.type == ENET_EVENT_TYPE_DISCONNECT) dropped.insert(event.peer);
                if (event.type == ENET_EVENT_TYPE_RECEIVE) enet_packet_destroy(event.packet);
            }
            if (done()) return true;
        }
        return false;
    }
    void Say(ENetPeer* peer) {
        wire::SendBytes(peer, wire::Bytes{1, 2, 3});
        enet_host_flush(host);
    }

    ENetHost* host;
    std::vector<ENetPeer*> peers;
    std::set<ENetPeer*> connected, dropped;
};

TEST(EnetService, NewcomersThatNeverAuthenticateAreDroppedAndCappedPerAddress) {
    EnetService service;
    AuthenticateOnMessage handler(service);
    EnetServiceOptions options;
    options.hosts = 1;
    options.authenticationTimeoutMs = 400;
    options.unauthenticatedPerAddress = 3;
    uint16_t port = service.Start(options, handler);
    ASSERT_NE(port, 0);

    Clients crowd(port, "127.0.0.2", 5);
    // Three are let in; the other two are refused as soon as they connect.
    ASSERT_TRUE(crowd.ServeUntil([&] { return crowd.connected.size() == 5 && crowd.dropped.size() >= 2; }));
    EXPECT_EQ(crowd.dropped.size(), 2u);
    Clients player(port, "127.0.0.3", 1);
    ASSERT_TRUE(player.ServeUntil([&] { return player.connected.size() == 1; }));
    player.Say(player.peers[0]);
    // The silent three go at their deadline; the one that authenticated stays.
    EXPECT_TRUE(crowd.ServeUntil([&] {
        player.ServeUntil([] { return true; });
        return crowd.dropped.size() == 5;
    }));
    EXPECT_TRUE(player.dropped.empty());
    // With their places free, the address may try again.
    Clients again(port, "127.0.0.2", 1);
    ASSERT_TRUE(again.ServeUntil([&] { return again.connected.size() == 1; }));
}

// The loops sleep on their sockets while nothing is in flight; a client that vanishes without a
// word is still found by the pings the sleeping loop sends when it wakes, and dropped.
TEST(EnetService, AClientThatVanishesIsDroppedAfterThePeerTimeOut) {
    class CountingHandler : public AuthenticateOnMessage {
    public:
        using AuthenticateOnMessage::AuthenticateOnMessage;
        void OnDisconnected(PeerRef) override { ++gone; }
        std::atomic<int> gone{0};
    };
    EnetService service;
    CountingHandler handler(service);
    EnetServiceOptions options;
    options.hosts = 1;
    options.peerTimeoutMs = 1000;
    uint16_t port = service.Start(options, handler);
    ASSERT_NE(port, 0);
    {
        Clients client(port, "127.0.0.4", 1);
        ASSERT_TRUE(client.ServeUntil([&] { return client.connected.size() == 1; }));
        client.Say(client.peers[0]);
        ASSERT_TRUE(client.ServeUntil([&] { return service.connectedPeers() == 1; }));
    } // the host goes without disconnecting
    for (auto until = std::chrono::steady_clock::now() + 20s;
         handler.gone == 0 && std::chrono::steady_clock::now() < until;)
        std::this_thread::sleep_for(10ms);
    EXPECT_EQ(handler.gone, 1);
    EXPECT_EQ(service.connectedPeers(), 0u);
}

} // namespace
} // namespace dc::server
