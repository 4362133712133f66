/*
 * Drives offline matches in the real match scene with blank art and checks what a player would
 * see. The fixture owns a world and a scope, and `Prepare` sets the shared `GameManager` up as the
 * menu would, asks for the match and runs two frames, so the screen exists and has started when a
 * test body goes on. Tests then read the screen through `Screen()`, or act on it through a
 * `Driver` or `PointerInput`. The seat count comes from the test parameter, except in the chat
 * window test. The face and rules tests work without the fixture.
 */
#include "account/MyPlayerData.h"
#include "account/PlayFabManager.h"
#include "account/StaticStrings.h"
#include "app/scenes/GameScene.h"
#include "app/scenes/SceneArt.h"
#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/testing/Driver.h"
#include "engine/ui/PointerInput.h"
#include "engine/ui/Text.h"
#include "match/BotMoves.h"
#include "match/GameDiceController.h"
#include "match/GameManager.h"
#include "match/LudoPawnController.h"
#include "match/MatchRecorder.h"
#include "match/PlayerObject.h"
#include "match/StaticGameVariablesController.h"
#include "matchscreen/GameGUIController.h"
#include "matchscreen/HowToPlay.h"
#include "matchscreen/OfflineMatch.h"

#include <gtest/gtest.h>
#include <set>

namespace dc {
namespace {

// The fixed seed makes the random draws repeat from run to run. Turning the console off does not
// stop the log itself: the chat window test still searches it through the driver.
WorldOptions Quiet() {
    WorldOptions options;
    options.logToConsole = false;
    options.seed = 7;
    return options;
}

// An offline match prepared as the menu and the simulator prepare one, in the real scene.
class OfflineGameScene : public ::testing::TestWithParam<int> {
protected:
    // Declaration order matters here, because members are built from top to bottom: the scope
    // needs the world, and `gm` is looked up once the scope is in place.
    World world{Quiet()};
    World::Scope scope{world};
    BlankArt art;
    GameManager& gm = GameManager::Instance();

    // Leaves a started match behind. The manager, the seat count and the match type must be set
    // before `PrepareOfflineMatch`, which asks for the scene but does not load it; the two ticks
    // at the end do that.
    void Prepare(int seats) {
        MatchRecorder::Instance().SetSink(nullptr);
        RegisterGameScene(world, art);
        GameObject& manager = GameObject::Create("PlayFabManager");
        // `gm` keeps a plain pointer to a component of this object, so the object has to survive
        // the scene load that follows.
        manager.DontDestroyOnLoad();
        gm.playfabManager = &manager.AddComponent<PlayFabManager>();
        // The id by which the tests recognise the local player's seat later on.
        gm.playfabManager->PlayFabId = "LOCAL";
        gm.nameMy = "Me";
        gm.requiredPlayers = seats;
        gm.type = seats == 2 ? MyGameType::TwoPlayer : MyGameType::FourPlayer;
        gm.readyPlayersCount = 3; // left over from an earlier match: the preparation resets it
        PrepareOfflineMatch(world, DefaultComputerNames(), EnsureImageTables(art).avatars);
        world.tick(); // loads the scene
        world.tick(); // starts it
    }

    // Dereferences the instance without a check, so call it only after the scene has been loaded,
    // as `Prepare` does.
    GameGUIController& Screen() { return *GameGUIController::Instance(); }
};

// Checks the preparation in two steps: first what was written to `GameManager`, then what the
// started screen made of it.
TEST_P(OfflineGameScene, FillsTheOpponentSlotsWithComputerSeats) {
    const int seats = GetParam();
    Prepare(seats);
    EXPECT_TRUE(gm.offlineMode);
    EXPECT_EQ(world.scenes().activeSceneName(), "GameScene");
    std::set<std::string> names;
    std::set<Sprite*> faces;
    const auto& avatars = EnsureImageTables(art).avatars;
    for (int slot = 0; slot < 3; ++slot) {
        // The local player has no entry in the opponent arrays, so `seats - 1` of them are filled
        // from the front. With two seats, slot 0 holds "_BOT0" and slots 1 and 2 have an empty id;
        // with four, all three are filled.
        if (slot < seats - 1) {
            EXPECT_EQ(gm.opponentsIDs[slot], "_BOT" + std::to_string(slot));
            names.insert(gm.opponentsNames[slot]);
            ASSERT_NE(gm.opponentsAvatars[slot], nullptr);
            faces.insert(gm.opponentsAvatars[slot].get());
            EXPECT_NE(gm.opponentsAvatars[slot], avatars.back()); // the last picture is never used
        } else {
            EXPECT_EQ(gm.opponentsIDs[slot], "");
        }
    }
    // A set drops duplicates, so two equal names or faces would leave it smaller than the number
    // of computer seats.
    EXPECT_EQ(static_cast<int>(names.size()), seats - 1); // distinct names
    EXPECT_EQ(static_cast<int>(faces.size()), seats - 1); // and distinct faces
    EXPECT_EQ(gm.botDiceValues.size(), 100u);
    EXPECT_EQ(gm.botDelays.size(), 100u);
    // This is a seat index, so it runs from 0 to `seats - 1`.
    EXPECT_GE(gm.firstPlayerInGame, 0);
    EXPECT_LT(gm.firstPlayerInGame, seats);

    GameGUIController& screen = Screen();
    ASSERT_EQ(static_cast<int>(screen.playerObjects.size()), seats);
    EXPECT_EQ(screen.ActivePlayersInRoom, seats); // nobody is disconnected offline
    // `Prepare` left a 3 here on purpose. The expected value is 2 or 4, so the leftover count
    // cannot pass by chance.
    EXPECT_EQ(gm.readyPlayersCount, seats);
    EXPECT_EQ(screen.currentPlayerIndex, gm.firstPlayerInGame);
    EXPECT_EQ(screen.playerObjects[screen.myIndex]->id, "LOCAL");
}

// Walks over the seats and checks that each one got a full set of scene elements. The ASSERT lines
// stop the test before a missing element is dereferenced further down.
TEST_P(OfflineGameScene, BindsEverySeatToItsSlotElements) {
    const int seats = GetParam();
    Prepare(seats);
    GameGUIController& screen = Screen();
    std::set<GameObject*> slotsUsed;
    for (int seat = 0; seat < seats; ++seat) {
        const PlayerObject& player = *screen.playerObjects[seat];
        ASSERT_NE(player.dice, nullptr);
        ASSERT_NE(player.timer, nullptr);
        ASSERT_NE(player.AvatarObject, nullptr);
        ASSERT_NE(player.ChatBubble, nullptr);
        ASSERT_NE(player.homeLockObjects, nullptr);
        ASSERT_EQ(player.pawns.size(), 4u);
        // The avatar object stands for the slot. If two seats were bound to the same slot, the set
        // would end up smaller than `seats`, which is checked after the loop.
        slotsUsed.insert(player.AvatarObject);
        EXPECT_TRUE(player.AvatarObject->activeInHierarchy());
        for (GameObject* pawn : player.pawns) {
            auto* controller = pawn->GetComponent<LudoPawnController>();
            ASSERT_NE(controller, nullptr);
            // The pawn carries the index of its seat in `playerObjects`, not the number of the
            // slot it is shown in.
            EXPECT_EQ(controller->playerIndex, seat);
            EXPECT_EQ(controller->path.size(), 57u);
            EXPECT_TRUE(pawn->activeInHierarchy());
        }
    }
    EXPECT_EQ(static_cast<int>(slotsUsed.size()), seats);
    // The local seat always sits in slot 0, with the local dice.
    EXPECT_EQ(screen.playerObjects[screen.myIndex]->AvatarObject, screen.Players[0]);
    // Two players sit opposite each other in slots 0 and 2, so panels 1 and 3 are switched off.
    if (seats == 2) {
        EXPECT_FALSE(screen.Players[1]->activeSelf());
        EXPECT_FALSE(screen.Players[3]->activeSelf());
    }
    // The yards of slots without a seat are washed out: their empty spots are no captured pawns.
    for (int slot = 0; slot < 4; ++slot)
        EXPECT_EQ(screen.unusedYards[slot]->activeSelf(), !screen.Players[slot]->activeSelf()) << slot;
}

// Goes through the question three times: opened by the button and refused, opened and taken back
// with Escape, then opened with Escape and accepted. Only the last may change the scene.
TEST_P(OfflineGameScene, TheLeaveButtonAndEscapeAskBeforeTheStakeIsLost) {
    Prepare(GetParam());
    // An empty menu scene is enough, as the test looks at nothing but the name of the active
    // scene.
    world.scenes().Register("MenuScene", [](World&) {});
    Driver driver(world);
    ASSERT_TRUE(driver.Click("Canvas/LeaveButton")) << driver.error();
    EXPECT_TRUE(driver.IsActive("Canvas/LeaveDialog"));
    EXPECT_EQ(driver.Text("Canvas/LeaveDialog/Text"), "Leave the match? Your stake is lost.");
    ASSERT_TRUE(driver.Click("Canvas/LeaveDialog/NoButton")) << driver.error();
    EXPECT_FALSE(driver.IsActive("Canvas/LeaveDialog"));
    EXPECT_EQ(world.scenes().activeSceneName(), "GameScene");

    // The key press needs some frames to take effect, so a little time is run after it.
    auto escape = [&driver] {
        driver.Key("Escape");
        driver.Advance(0.05);
    };
    escape();
    EXPECT_TRUE(driver.IsActive("Canvas/LeaveDialog"));
    escape(); // takes the question back
    EXPECT_FALSE(driver.IsActive("Canvas/LeaveDialog"));
    escape();
    ASSERT_TRUE(driver.Click("Canvas/LeaveDialog/YesButton")) << driver.error();
    // The scene change is carried out by a later frame, not inside the click.
    driver.Advance(0.1);
    EXPECT_EQ(world.scenes().activeSceneName(), "MenuScene");
    // The default of 1 is returned when nothing is stored, so a 2 can only come from leaving
    // having counted this game.
    EXPECT_EQ(world.prefs().GetInt("GamesPlayed", 1), 2);
}

// Once the local player has finished there is no stake left to ask about, so the same button must
// open the finish window and stay in the scene.
TEST_P(OfflineGameScene, AfterTheLocalFinishTheLeaveButtonShowsTheFinishWindowWithoutAsking) {
    Prepare(GetParam());
    Screen().SetFinishGame("LOCAL", true);
    Driver driver(world);
    ASSERT_TRUE(driver.Click("Canvas/LeaveButton")) << driver.error();
    EXPECT_FALSE(driver.IsActive("Canvas/LeaveDialog"));
    EXPECT_TRUE(driver.IsActive("Canvas/GameFinishWindow/Window"));
    EXPECT_EQ(world.scenes().activeSceneName(), "GameScene");
}

// Computer seats draw their faces without putting one back, so no two share a face (drawn with
// replacement, three of fifteen faces collide for about one seed in five).
TEST(OfflineMatchFaces, NoTwoComputerSeatsShareAFace) {
    // Independent draws would collide with a chance of 1 - 14/15 * 13/15, about 0.19, so some
    // eight of these 40 seeds would fail if a face could be drawn twice.
    for (std::uint64_t seed = 1; seed <= 40; ++seed) {
        WorldOptions options = Quiet();
        options.seed = seed;
        // A fresh world for each seed, since the seed is handed over when the world is built.
        // "GameScene" is not registered here, so do not add a tick to this loop.
        World world{options};
        World::Scope scope{world};
        BlankArt art;
        GameManager& gm = GameManager::Instance();
        gm.requiredPlayers = 4; // the scene is only asked for: no frame runs
        PrepareOfflineMatch(world, DefaultComputerNames(), EnsureImageTables(art).avatars);
        // Faces are compared by sprite address, so this relies on the tables holding a separate
        // sprite object for each picture, even with blank art.
        std::set<Sprite*> faces = {gm.opponentsAvatars[0].get(), gm.opponentsAvatars[1].get(),
                                   gm.opponentsAvatars[2].get()};
        EXPECT_EQ(faces.size(), 3u) << "seed " << seed;
    }
}

TEST_P(OfflineGameScene, NamesEveryElementOfTheMatchScreen) {
    Prepare(GetParam());
    // The search includes inactive elements because windows and dialogs in this list start hidden.
    // Other code and tests find elements by such paths, so renaming one in the scene builder shows
    // up here.
    for (const char* path :
         {"Canvas/GameGui", "Canvas/GameSpecific", "Canvas/GameSpecific/Square0",
          "Canvas/GameSpecific/Square75", "Canvas/GameSpecific/Pawn3-3", "Canvas/Player0/Main/Name",
          "Canvas/Player0/Main/Timer", "Canvas/Player2/Dice/Anim", "Canvas/Player0/ChatBubble/Text",
          "Canvas/FirstPrizeObject", "Canvas/ChatButton", "Canvas/LeaveButton",
          "Canvas/PlayerInfoWindow/Window", "Canvas/GameFinishWindow/Window/Row3", "Canvas/AddedFriendWindow",
          "Canvas/InvitationDialog", "Canvas/TIP", "Canvas/ScreenShotController",
          StaticGameVariablesController::kElementName})
        EXPECT_NE(GameObject::FindIncludingInactive(path), nullptr) << path;
}

// The scene as built (grey pawns, one face on every seat) stays under the curtain until it has
// started; the first frame after that shows the match.
TEST_P(OfflineGameScene, TheCurtainLiftsOnTheFirstFrame) {
    // Repeats the setup instead of calling `Prepare`, whose second tick would already have lifted
    // the curtain. The state between the two ticks is what this test is about.
    MatchRecorder::Instance().SetSink(nullptr);
    RegisterGameScene(world, art);
    GameObject& manager = GameObject::Create("PlayFabManager");
    manager.DontDestroyOnLoad();
    gm.playfabManager = &manager.AddComponent<PlayFabManager>();
    gm.requiredPlayers = GetParam();
    PrepareOfflineMatch(world, DefaultComputerNames(), EnsureImageTables(art).avatars);
    world.tick(); // loads the scene
    GameObject* curtain = GameObject::FindIncludingInactive("Canvas/Curtain");
    ASSERT_NE(curtain, nullptr);
    EXPECT_TRUE(curtain->activeSelf());
    world.tick(); // starts it
    EXPECT_FALSE(curtain->activeSelf());
    // The curtain must not lift on an empty screen: the seats have to exist by the same frame.
    EXPECT_FALSE(Screen().playerObjects.empty());
}

// "Your turn" while the local seat is on turn, "Choose a pawn" while several of its pawns may
// move, nothing otherwise. The local player rolls and takes the first pawn offered.
TEST_P(OfflineGameScene, ThePromptFollowsTheLocalTurn) {
    // Plays the match itself. Each step moves on to the next event, compares the prompt with the
    // state of the match, and then acts for the local player if something is asked of them.
    Prepare(GetParam());
    GameObject* banner = GameObject::FindIncludingInactive("Canvas/TurnPrompt/Banner");
    Text* label = GameObject::FindIncludingInactive("Canvas/TurnPrompt/Banner/Text")->GetComponent<Text>();
    GameObject* arrow = GameObject::FindIncludingInactive("Canvas/Player0/Dice/Arrow");
    ASSERT_TRUE(banner && label && arrow);
    bool sawYourTurn = false, sawChoice = false;
    // Ends as soon as both prompts have been seen. The limit keeps a match that never offers a
    // choice from running forever; the two checks after the loop then fail.
    for (int step = 0; step < 20000 && !(sawYourTurn && sawChoice); ++step) {
        world.advanceToNextEvent();
        world.tick(); // the prompt reads the state that frame left
        const PlayerObject& local = *Screen().playerObjects[Screen().myIndex];
        // `currentPlayer` may be null, which counts as not being the local turn. The banner also
        // has to stay away until all players are ready.
        const bool localTurn = gm.currentPlayer && gm.currentPlayer->id == local.id;
        EXPECT_EQ(banner->activeSelf(), localTurn && Screen().AllPlayersReady) << "step " << step;
        // A lit highlight marks a pawn that may be moved, so this collects what the player could
        // tap at this moment.
        std::vector<LudoPawnController*> offered;
        for (GameObject* element : local.pawns)
            if (auto* pawn = element->GetComponent<LudoPawnController>(); pawn->highlight->activeSelf())
                offered.push_back(pawn);
        // One pawn alone is no choice, so the test neither expects the text nor moves the pawn
        // then. The choice is looked at before the dice arrow, so a step makes a move or a roll,
        // not both.
        if (offered.size() >= 2) {
            sawChoice = true;
            EXPECT_EQ(label->text, "Choose a pawn");
            offered.front()->MakeMove();
        } else if (arrow->activeInHierarchy()) {
            sawYourTurn = true;
            EXPECT_EQ(label->text, "Your turn");
            local.dice->GetComponent<GameDiceController>()->RollDice();
        }
    }
    EXPECT_TRUE(sawYourTurn);
    EXPECT_TRUE(sawChoice);
}

// Looks for key words rather than whole sentences, so the texts can be reworded as long as these
// words stay. The search is case-sensitive: "Locked" at the start of a sentence would not count as
// "locked".
TEST(HowToPlay, EachModeExplainsWhatSetsItApart) {
    const std::string classic = HowToPlay::Rules(MyGameMode::Classic);
    const std::string master = HowToPlay::Rules(MyGameMode::Master);
    const std::string quick = HowToPlay::Rules(MyGameMode::Quick);
    for (const std::string* rules : {&classic, &master, &quick})
        EXPECT_NE(rules->find("six"), std::string::npos);
    EXPECT_EQ(classic.find("locked"), std::string::npos);
    EXPECT_NE(master.find("locked"), std::string::npos);
    EXPECT_NE(master.find("joint"), std::string::npos);
    EXPECT_NE(quick.find("locked"), std::string::npos);
    EXPECT_NE(quick.find("first player to bring a pawn home wins"), std::string::npos);
    EXPECT_EQ(quick.find("joint"), std::string::npos);
    EXPECT_EQ(HowToPlay::Title(MyGameMode::Master), "How to play: Master");
}

// Runs each TEST_P of the fixture twice, with two and with four seats; `GetParam` returns that
// number.
INSTANTIATE_TEST_SUITE_P(Seats, OfflineGameScene, ::testing::Values(2, 4));

using OfflineChatWindow = OfflineGameScene;

// The alias lets the fixture serve a plain TEST_F under its own suite name. No parameter exists in
// such a test, so `GetParam` must not be called and the seat count is written out.
TEST_F(OfflineChatWindow, EveryPackOwnedOverflowsTheWindowAndScrollsIntoReach) {
    // Set before the scene is built, so that the chat window finds six message packs and five
    // emoji packs owned when it makes its buttons.
    LocalPlayerData().data = UserDataMap{{"Chats", {"'0';'1';'2';'3';'4';'5'", "", "Public"}},
                                         {"Emoji", {"'0';'1';'2';'3';'4'", "", "Public"}}};
    Prepare(2);
    Driver driver(world);
    ASSERT_TRUE(driver.Click("Canvas/ChatButton")) << driver.error();
    world.tick(); // the window starts and makes its buttons
    world.tick(); // and lays them out
    const std::string lastText = StaticStrings::chatMessagesExtended.back().back();
    for (const char* list : {"ChatWindow/Messages", "ChatWindow/Emoji"}) {
        SCOPED_TRACE(list);
        const GameObject* view = driver.Find(list);
        const GameObject* content = driver.Find(std::string(list) + "/Content");
        ASSERT_TRUE(view && content);
        const Rect shown = view->transform().canvasRect();
        const GameObject& last = *content->children().back();
        EXPECT_GT(content->transform().size().y, shown.height); // more than fits
        // Canvas rectangles count y downwards, so a centre beyond `shown.y + shown.height` lies
        // below the visible part.
        EXPECT_GT(last.transform().canvasRect().center().y, shown.y + shown.height);

        PointerInput pointer(world);
        // The step is far larger than needed; the list has to stop at its end, with the last entry
        // in view rather than scrolled past.
        pointer.Wheel(shown.center(), {0, -1000}); // as far down as it goes
        world.tick();
        const Rect reached = last.transform().canvasRect();
        // Half a unit is allowed for rounding at the lower edge.
        EXPECT_LE(reached.y + reached.height, shown.y + shown.height + 0.5f);
        EXPECT_GE(reached.y, shown.y);
    }
    // The last message of the last pack, scrolled into view, can be sent.
    GameObject* messages = driver.Find("ChatWindow/Messages/Content");
    ASSERT_TRUE(messages);
    // Read after the loop, because scrolling has moved the button. Pressing and releasing at one
    // point makes a click, which has to hit this entry where it is now drawn.
    const Vector2 at = messages->children().back()->transform().canvasRect().center();
    PointerInput pointer(world);
    pointer.Down(at);
    pointer.Up(at);
    EXPECT_TRUE(driver.LogContains("Button Clicked " + lastText));
    EXPECT_FALSE(driver.IsActive("ChatWindow"));
    // Puts empty player data back, so the packs given above do not carry over to a later test.
    LocalPlayerData() = MyPlayerData();
}

} // namespace
} // namespace dc
