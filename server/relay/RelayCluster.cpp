#include "server/relay/RelayCluster.h"

namespace dc::server {
namespace {

// A lobby change on the channel: the version's length (u16), the version, the RoomList bytes.
std::string Frame(const std::string& version, const wire::Bytes& roomList) {
    std::string framed;
    framed.push_back(char(version.size() & 0xff));
    framed.push_back(char(version.size() >> 8));
    framed += version;
    framed.append(roomList.begin(), roomList.end());
    return framed;
}

bool Unframe(const std::string& framed, std::string& version, wire::Bytes& roomList) {
    if (framed.size() < 2) return false;
    size_t length = uint8_t(framed[0]) | size_t(uint8_t(framed[1])) << 8;
    if (framed.size() < 2 + length) return false;
    version = framed.substr(2, length);
    roomList.assign(framed.begin() + 2 + long(length), framed.end());
    return true;
}

} // namespace

RelayCluster::RelayCluster(const RelayClusterOptions& options, Hooks givenHooks)
    : keyPrefix(options.prefix + ":relay"), redis(options.redisUrl), heartbeatRedis(options.redisUrl),
      hooks(std::move(givenHooks)),
      registry(
          heartbeatRedis, {keyPrefix, options.address, options.heartbeat}, [this] { return Load(); },
          [this](const std::string& node) { hooks.onDead(node); }, [this] { hooks.afterBeat(); }),
      subscriber(options.redisUrl, {keyPrefix + ":lobby"},
                 [this](const std::string&, const std::string& message) { OnLobbyMessage(message); }),
      queue(redis) {}

int64_t RelayCluster::Load() {
    std::lock_guard lock(placedMutex);
    placedBeatBefore = std::move(placedSinceBeat);
    placedSinceBeat.clear();
    return hooks.load();
}

void RelayCluster::OnLobbyMessage(const std::string& message) {
    std::string version;
    wire::Bytes roomList;
    if (Unframe(message, version, roomList)) hooks.onLobbyChange(version, roomList);
}

std::optional<std::pair<std::string, uint16_t>> RelayCluster::AddressOf(const std::string& node) const {
    auto live = registry.Live();
    auto found = live.find(node);
    if (found == live.end()) return std::nullopt;
    const std::string& address = found->second.address;
    size_t colon = address.rfind(':');
    if (colon == std::string::npos) return std::nullopt;
    try {
        return std::pair{address.substr(0, colon), uint16_t(std::stoi(address.substr(colon + 1)))};
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

std::unique_ptr<RedisLobbyDirectory> RelayCluster::Directory(const std::string& version) {
    queue.Write({{"SADD", keyPrefix + ":versions", version}});
    return std::make_unique<RedisLobbyDirectory>(redis, keyPrefix + ":v:" + version,
                                                 [this](const std::string& node) { return IsLive(node); });
}

std::vector<std::string> RelayCluster::Versions() {
    std::vector<std::string> versions;
    for (const RedisReply& version : redis.Command({"SMEMBERS", keyPrefix + ":versions"}).elements)
        versions.push_back(version.text);
    return versions;
}

void RelayCluster::AnnounceLobbyChange(const std::string& version, const wire::Bytes& roomList) {
    queue.Write({{"PUBLISH", keyPrefix + ":lobby", Frame(version, roomList)}});
}

std::string RelayCluster::PlaceRoom(int64_t ownLoad, int players) {
    std::lock_guard lock(placedMutex);
    std::string best = node();
    int64_t bestLoad = ownLoad;
    const std::map<std::string, NodeInfo> live = registry.Live();
    // Every other node may be sending rooms to the same node as this one does, seeing the same
    // heartbeats: this node's placements count once for each, so that together they do not
    // overfill it.
    const int64_t senders = int64_t(live.size());
    for (const auto& [id, info] : live) {
        int64_t load = info.load + (placedSinceBeat[id] + placedBeatBefore[id]) * senders;
        if (id != node() && load < bestLoad) {
            best = id;
            bestLoad = load;
        }
    }
    // Rooms stay where their creator is unless another node has clearly fewer players: nodes
    // about as busy do not trade rooms back and forth.
    if (best == node() || bestLoad * 10 >= ownLoad * 9) return node();
    placedSinceBeat[best] += players;
    return best;
}

} // namespace dc::server
