/*
 * Builds a match screen from bare scene objects, so that tests can drive it without a loaded
 * scene. Start fills the shared GameManager, creates the screen, wires its slots and finish
 * window, and ticks the world once so that the match begins with everything in place. Tests then
 * act through screen and finishWindow, and read the outcome back as lists of seat ids. A test that
 * makes its own world must make it current before it calls Start.
 */
#pragma once

// The match screen on a small fixture, for the tests of this folder.

#include "account/MyPlayerData.h"
#include "account/PlayFabManager.h"
#include "engine/core/Animator.h"
#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/ui/Image.h"
#include "engine/ui/Sprite.h"
#include "engine/ui/Text.h"
#include "match/GameManager.h"
#include "match/MatchRecorder.h"
#include "match/PlayerObject.h"
#include "match/StaticGameVariablesController.h"
#include "matchscreen/GameFinishWindowController.h"
#include "matchscreen/GameGUIController.h"
#include "matchscreen/PlayerAvatarController.h"
#include "matchscreen/UpdatePlayerTimer.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace dc {

// Just the console output is off: lines are still kept, and tests search them through the world's
// log.
inline WorldOptions Quiet() {
    WorldOptions options;
    options.logToConsole = false;
    return options;
}

// A match screen with four slot panels, timers, prize panels and a finish window, and no board:
// the rules above the board (seats, slots, turns, finishing order) are all it needs.
class MatchScreen : public ::testing::Test {
protected:
    World world{Quiet()};
    // Declared after world, so it is built once the world exists and is released before the world
    // is destroyed.
    World::Scope scope{world};
    // Not owned. Start points both at objects of the world that is current at that moment, so they
    // must not be used after that world ends until Start has run again.
    GameGUIController* screen = nullptr;
    GameFinishWindowController* finishWindow = nullptr;
    std::vector<std::string> recorded;

    // `opponents`: the ids of the three opponent slots ("" for an empty slot). Offline unless a
    // relay stands for the room.
    void Start(const std::string& localId, std::vector<std::string> opponents, int stake = 100,
               MyGameType type = MyGameType::FourPlayer, std::shared_ptr<MatchRelay> relay = nullptr) {
        // The line arrives as a view, so its text is copied into recorded. The sink also holds
        // this fixture's address.
        MatchRecorder::Instance().SetSink([this](std::string_view line) { recorded.emplace_back(line); });
        auto& tables = GameObject::Create(StaticGameVariablesController::kElementName)
                           .AddComponent<StaticGameVariablesController>();
        for (const char* emoji : {"emoji-0", "emoji-1", "emoji-2"})
            tables.emoji.push_back(Sprite::Create(emoji, 0, 0, {}));
        GameObject& manager = GameObject::Create("PlayFabManager");
        GameManager& gm = GameManager::Instance();
        gm.playfabManager = &manager.AddComponent<PlayFabManager>();
        gm.playfabManager->PlayFabId = localId;
        // A missing relay is what makes the match offline.
        gm.offlineMode = relay == nullptr;
        if (relay) gm.matchRelay = relay;
        gm.type = type;
        gm.payoutCoins = stake;
        gm.nameMy = "Me";
        // The amounts that the tests calculate from: a stake of 100 turns 1000 coins into 900, and
        // one more match turns 7 played games into 8.
        gm.myPlayerData = std::make_shared<MyPlayerData>(UserDataMap{{"Coins", {"1000", "", "Public"}},
                                                                     {"GamesPlayed", {"7", "", "Public"}},
                                                                     {"TotalEarnings", {"0", "", "Public"}},
                                                                     {"TwoPlayerWins", {"0", "", "Public"}},
                                                                     {"FourPlayerWins", {"0", "", "Public"}}},
                                                         false);
        // Starts at 1 for the local player and counts the non-empty opponents: {"X", "", "_BOT2"}
        // gives 1 + 1 + 0 + 1 = 3. An empty slot is still written to the manager, so the positions
        // of the others do not shift.
        int seats = 1;
        for (size_t slot = 0; slot < opponents.size(); ++slot) {
            gm.opponentsIDs[slot] = opponents[slot];
            gm.opponentsNames[slot] = "Name of " + opponents[slot];
            seats += opponents[slot].empty() ? 0 : 1;
        }
        gm.requiredPlayers = seats;

        GameObject& gui = GameObject::Create("GameGui");
        screen = &gui.AddComponent<GameGUIController>();
        // Builds the same set of parts for each of the four slots, even in a two-seat match, where
        // the screen itself has to hide the spare ones.
        for (int slot = 0; slot < 4; ++slot) {
            GameObject& panel = GameObject::Create("Player" + std::to_string(slot));
            auto& avatar = panel.AddComponent<PlayerAvatarController>();
            avatar.Name = &GameObject::Create("Name", &panel).AddComponent<Text>();
            avatar.Crown = &GameObject::Create("Crown", &panel);
            avatar.Crown->SetActive(false);
            avatar.MainObject = &GameObject::Create("Main", &panel);
            avatar.leftRoomObject = &GameObject::Create("Left", &panel);
            avatar.leftRoomObject->SetActive(false);
            GameObject& place = GameObject::Create("Place", &panel);
            avatar.Position = &place.AddComponent<Image>();
            place.SetActive(false);
            avatar.PositionSprites.resize(4);
            screen->Players[slot] = &panel;
            GameObject& timer = GameObject::Create("Timer" + std::to_string(slot));
            timer.AddComponent<Image>();
            // Slot 0 belongs to the local player whatever the play order is, so its timer alone is
            // marked as the player's own.
            timer.AddComponent<UpdatePlayerTimer>().myTimer = slot == 0;
            timer.SetActive(false);
            screen->PlayersTimers[slot] = &timer;
            GameObject& bubble = GameObject::Create("ChatBubble" + std::to_string(slot));
            bubble.AddComponent<Animator>().AddState("MessageBubbleAnimation", 2);
            screen->PlayersChatBubbles[slot] = &bubble;
            GameObject& bubbleText = GameObject::Create("Text", &bubble);
            bubbleText.AddComponent<Text>();
            screen->PlayersChatBubblesText[slot] = &bubbleText;
            GameObject& bubbleImage = GameObject::Create("Image", &bubble);
            bubbleImage.AddComponent<Image>();
            screen->PlayersChatBubblesImage[slot] = &bubbleImage;
            GameObject& pawn = GameObject::Create("Pawn" + std::to_string(slot));
            // One pawn is enough to see whether the screen shows or hides a slot's group.
            screen->PlayersPawns[slot].objectsArray = {&pawn};
        }
        screen->firstPrizeObject = &GameObject::Create("FirstPrize");
        // The two prizes start on opposite sides of the centre, so a test can tell when the first
        // one has been moved.
        screen->firstPrizeObject->transform().anchoredPosition = {-100, 0};
        screen->SecondPrizeObject = &GameObject::Create("SecondPrize");
        screen->SecondPrizeObject->transform().anchoredPosition = {100, 0};
        screen->firstPrizeText = &screen->firstPrizeObject->AddComponent<Text>();
        screen->secondPrizeText = &screen->SecondPrizeObject->AddComponent<Text>();
        screen->TIPButtonObject = &GameObject::Create("TIPButton");
        screen->TIPButtonObject->SetActive(false);
        // The finish window has to be attached before the tick below, like the other parts,
        // because the tick sets the match going.
        BuildFinishWindow();
        World::current()->tick(); // the world of the case, when a case makes its own
    }

    void BuildFinishWindow() {
        GameObject& holder = GameObject::Create("GameFinishWindow");
        finishWindow = &holder.AddComponent<GameFinishWindowController>();
        finishWindow->Window = &GameObject::Create("Window", &holder);
        // Hidden from the start, so an active window in a test means that the screen or the
        // controller opened it.
        finishWindow->Window->SetActive(false);
        for (int row = 0; row < 4; ++row) {
            // Rows are children of the window and disappear with it, whereas the prize objects
            // below hang on the holder.
            GameObject& main = GameObject::Create("Row" + std::to_string(row), finishWindow->Window);
            finishWindow->AvatarsMain[row] = &main;
            finishWindow->Names[row] = &GameObject::Create("Name", &main).AddComponent<Text>();
            finishWindow->Backgrounds[row] = &GameObject::Create("Background", &main);
            finishWindow->placeIndicators[row] = &GameObject::Create("Place", &main);
        }
        for (int prize = 0; prize < 2; ++prize) {
            finishWindow->PrizeMainObjects[prize] =
                &GameObject::Create("Prize" + std::to_string(prize), &holder);
            finishWindow->prizeText[prize] = &finishWindow->PrizeMainObjects[prize]->AddComponent<Text>();
        }
        // The screen gets the holder, which carries the controller, and not the inner window that
        // is shown and hidden.
        screen->GameFinishWindow = &holder;
    }

    std::vector<std::string> PlayOrder() const {
        std::vector<std::string> ids;
        for (const auto& seat : screen->playerObjects)
            ids.push_back(seat->id);
        return ids;
    }

    // The id of the seat shown in each slot ("" for a hidden slot).
    std::vector<std::string> SlotHolders() const {
        std::vector<std::string> holders(4);
        // A seat's slot is found by comparing its timer object with the four slot timers. A slot
        // that matches no seat keeps its empty string, so a match of L and _BOT0 gives "L", "",
        // "_BOT0", "".
        for (const auto& seat : screen->playerObjects)
            for (int slot = 0; slot < 4; ++slot)
                if (seat->timer == screen->PlayersTimers[slot]) holders[slot] = seat->id;
        return holders;
    }

    // Returned as text, read from the player data at the time of the call and not from a label on
    // the screen.
    std::string Coins() const { return std::to_string(GameManager::Instance().myPlayerData->GetCoins()); }

    std::vector<std::string> FinishOrder() const {
        std::vector<std::string> ids;
        for (const auto& seat : screen->playersFinished)
            ids.push_back(seat->id);
        return ids;
    }
};

} // namespace dc
