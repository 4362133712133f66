// PlayFabManager's side of the relay room: the room properties applied on joining, the room
// events it handles (171, 173, 174, 179) and the computer seats filling a room.
#include "account/PlayFabManager.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "match/BotMoves.h"
#include "match/EnumPhoton.h"
#include "match/GameManager.h"
#include "match/StaticGameVariablesController.h"
#include "matchscreen/OfflineMatch.h"
#include "online/RelayConnection.h"
#include "online/RelayMatchRoom.h"

#include <charconv>

namespace dc {

namespace {

// "fp" as a decimal number; absent or unreadable gives seat 0.
int FirstSeatOf(const RelayProperties& properties) {
    const auto found = properties.find("fp");
    if (found == properties.end()) return 0;
    if (found->second.isInt()) return found->second.asInt();
    if (found->second.isString()) {
        // The whole text has to be a number: "2" gives seat 2, while "2x" stops before the x,
        // fails the end check and falls through to the warning and seat 0.
        const std::string& text = found->second.asString();
        int seat = 0;
        const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), seat);
        if (error == std::errc() && end == text.data() + text.size()) return seat;
    }
    Debug::LogWarning("Room property fp is not a number; seat 0 moves first");
    return 0;
}

} // namespace

void PlayFabManager::OnJoinedRoom() {
    Debug::Log("OnJoinedRoom");
    const RelayRoom* room = RelayConnection::Instance().client.CurrentRoom();
    if (!room) return;
    GameManager& game = GameManager::Instance();
    if (const auto bt = room->customProperties.find("bt"); bt != room->customProperties.end()) {
        // A malformed "bt" leaves the sequences as they were.
        if (!bt->second.isString() || !dc::extractBotMoves(bt->second.asString(), game))
            Debug::LogWarning("Room property bt is not well formed; ignored");
    }
    // Assigned on every join that finds a room, so a room without "fp" puts back seat 0 instead of
    // keeping the value of an earlier room.
    game.firstPlayerInGame = FirstSeatOf(room->customProperties);
}

void PlayFabManager::OnEvent(std::uint8_t code, const RelayContent&, int senderId) {
    Debug::Log("Received event: " + std::to_string(code) + " Sender ID: " + std::to_string(senderId));
    switch (static_cast<EnumPhoton>(code)) {
    case EnumPhoton::BeginPrivateGame:
    case EnumPhoton::StartGame:
        LoadGameScene();
        return;
    case EnumPhoton::StartWithBots:
        // AddBots raises this same event on the master client. One that carries this device's own
        // actor number is skipped, as answering it would run LoadBots again.
        if (senderId != RelayConnection::Instance().client.LocalPlayer().actorNumber) LoadBots();
        return;
    case EnumPhoton::ReadyToPlay:
        // Counted here, not by the match screen, so that none is lost while the scene loads.
        GameManager::Instance().readyPlayersCount += 1;
        return;
    default:
        return;
    }
}

void PlayFabManager::LoadGameScene() {
    GameManager& game = GameManager::Instance();
    game.GameScene = "GameScene";
    // Two event codes lead here, and either may come when the scene is already under way; the flag
    // keeps a second one from loading it again.
    if (game.gameSceneStarted) return;
    world().scenes().LoadScene(game.GameScene);
    game.gameSceneStarted = true;
}

void PlayFabManager::LoadBots() {
    Debug::Log("Close room - add bots");
    RelayClient& client = RelayConnection::Instance().client;
    // Closed and hidden before the wait below, so that the room takes no newcomers while computer
    // seats are about to fill it.
    client.SetRoomOpenAndVisible(false, false);
    // The master client holds back for 3 seconds; any other client, for instance one that got here
    // on the master's event, fills its seats at once.
    if (client.IsMasterClient())
        Invoke("AddBots", 3.0f, [this] { AddBots(); });
    else
        AddBots();
}

void PlayFabManager::AddBots() {
    Debug::Log("Add Bots with delay");
    RelayConnection& connection = RelayConnection::Instance();
    const RelayRoom* room = connection.client.CurrentRoom();
    GameManager& game = GameManager::Instance();
    // Checked after the delay, because the room may have filled or been left meanwhile: with 2
    // required and 2 present, no event goes out and no seat is added.
    if (!room || room->playerCount() >= game.requiredPlayers) return;
    if (connection.client.IsMasterClient())
        connection.room->RaiseEmptyEvent(static_cast<std::uint8_t>(EnumPhoton::StartWithBots));
    // This device's own seat is not an opponent: 4 required players give 3 slots, or fewer if
    // opponentsIDs is shorter.
    const int opponents = std::min(game.requiredPlayers - 1, static_cast<int>(game.opponentsIDs.size()));
    std::vector<std::string> names = DrawDistinctNames(world(), DefaultComputerNames(), opponents);
    for (int slot = 0; slot < opponents; ++slot)
        if (game.opponentsIDs[slot].empty()) StartCoroutine(AddBot(slot, names));
}

// The names come by value because the coroutine resumes after AddBots has returned and its local
// list is gone.
Routine PlayFabManager::AddBot(int slot, std::vector<std::string> names) {
    // Spreads the arrivals out in slot order: slot 0 comes within 0.9 seconds, slot 2 after 2.0 to
    // 2.9.
    co_await Wait(static_cast<float>(slot) + world().random().Range(0.0f, 0.9f));
    GameManager& game = GameManager::Instance();
    // With five avatars, pictures is 4 and the draw covers indexes 0 to 3. With one or none, or
    // without the tables, the slot keeps the picture it has.
    if (GameObject* holder = GameObject::Find(StaticGameVariablesController::kElementName))
        if (auto* tables = holder->GetComponent<StaticGameVariablesController>())
            // The last picture is never given to a computer seat.
            if (const int pictures = static_cast<int>(tables->avatars.size()) - 1; pictures > 0)
                game.opponentsAvatars[slot] = tables->avatars[world().random().Range(0, pictures)];
    // The id also marks the slot as taken, since AddBots fills only slots whose id is empty. It
    // doubles as the name when fewer names than seats were drawn.
    game.opponentsIDs[slot] = "_BOT" + std::to_string(slot);
    game.opponentsNames[slot] = slot < static_cast<int>(names.size()) ? names[slot] : game.opponentsIDs[slot];
    Debug::Log("Name: " + game.opponentsNames[slot]);
    // The matchmaking screen's arrival count; its start decision belongs to that screen.
    game.currentPlayersCount += 1;
}

} // namespace dc
