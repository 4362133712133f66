// The set-up, code and matchmaking screens as built for the menu, pressed by path on devices
// that meet over the real relay and back-end on loopback.

#include "account/MyPlayerData.h"
#include "app/scenes/MatchSetupScreens.h"
#include "app/scenes/SceneArt.h"
#include "engine/testing/Driver.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "online/MatchmakingFixture.h"
#include "platform/clipboard/Clipboard.h"

namespace dc {
namespace {

// Drives the built screens on one or more devices, each with a world of its own. The helpers enter
// the device's world before they touch its objects; a direct access from a test body needs the
// same, by World::Scope or device.Do.
class SetupScreens : public MatchmakingFixture {
protected:
    // A device with the menu's set-up screens, `coins` in its record and the not-enough-coins
    // dialog of the menu ("NoCoinsDialog").
    MatchmakingDevice& Device(MyGameType type, int coins = 1000000) {
        // The callback builds the screens inside the new device and hands the fixture the
        // controller it works with. The device starts as Classic with a stake of 500, the values
        // that an opened set-up window also shows.
        MatchmakingDevice& device = NewDevice(type, MyGameMode::Classic, 500, [this]() -> ControlAvatars& {
            GameObject& canvas = GameObject::Create("Canvas");
            canvas.AddComponent<Canvas>();
            canvas.transform().sizeDelta = {720, 1280};
            const MatchSetupScreens screens = BuildMatchSetupScreens(canvas, art);
            return *screens.matchmaking->GetComponent<ControlAvatars>();
        });
        device.Do([coins] {
            GameManager& game = GameManager::Instance();
            UserDataMap record;
            // The record holds values as text, as the back-end delivers them, so the number is
            // converted first.
            record[MyPlayerData::CoinsKey].Value = std::to_string(coins);
            game.myPlayerData = std::make_shared<MyPlayerData>(record, false);
            GameObject& noCoins = GameObject::Create("NoCoinsDialog");
            // The dialog starts inactive, so finding it active later proves that the game opened
            // it.
            noCoins.SetActive(false);
            game.dialog = &noCoins;
        });
        return device;
    }
    void Open(MatchmakingDevice& device) {
        // Opens the window directly instead of through a menu button, as no menu is built here.
        // The search must include inactive objects because a closed window is inactive.
        device.Do([] { GameObject::FindIncludingInactive("Canvas/GameConfiguration")->SetActive(true); });
    }
    bool Click(MatchmakingDevice& device, std::string_view path) {
        World::Scope scope(*device.world);
        Driver driver(*device.world);
        // A failed press marks the test as failed and reports the driver's reason, but the test
        // goes on; callers that depend on the press can check the result.
        const bool clicked = driver.Click(path);
        EXPECT_TRUE(clicked) << driver.error();
        return clicked;
    }
    void Type(MatchmakingDevice& device, std::string_view path, const std::string& text) {
        World::Scope scope(*device.world);
        Driver driver(*device.world);
        EXPECT_TRUE(driver.Type(path, text)) << driver.error();
    }
    std::string TextAt(MatchmakingDevice& device, std::string_view path) {
        World::Scope scope(*device.world);
        return Driver(*device.world).Text(path).value_or("<none>");
    }
    bool Active(MatchmakingDevice& device, std::string_view path) {
        World::Scope scope(*device.world);
        return Driver(*device.world).IsActive(path);
    }
    bool Usable(MatchmakingDevice& device, std::string_view path) {
        World::Scope scope(*device.world);
        GameObject* object = Driver(*device.world).Find(path);
        // A path that finds nothing counts as not usable. A path that finds an object must lead to
        // one with a Button, because the component is read without a check.
        return object && object->GetComponent<Button>()->interactable;
    }

    // The owner's private room (stake 2000) with its code shown.
    MatchmakingDevice& PrivateRoomOwner() {
        MatchmakingDevice& owner = Device(MyGameType::Private);
        Open(owner);
        // One step up from 500 gives the stake of 2000.
        Click(owner, "GameConfiguration/Stake/PlusButton");
        Click(owner, "GameConfiguration/PlayButton");
        // The room is made over the relay, so the code appears only some time after the press.
        EXPECT_TRUE(Until([&] { return TextAt(owner, "RoomCode/Code") != ControlAvatars::kFetching; }));
        return owner;
    }
    void JoinWithCode(MatchmakingDevice& guest, const std::string& code) {
        Open(guest);
        Click(guest, "GameConfiguration/JoinByCodeButton");
        Type(guest, "PrivateCodeDialog/CodeField", code);
        Click(guest, "PrivateCodeDialog/JoinButton");
    }

    BlankArt art;
};

TEST_F(SetupScreens, TheStakeStaysBetween500And5MAndReopeningResetsStakeAndMode) {
    MatchmakingDevice& device = Device(MyGameType::FourPlayer);
    Open(device);
    EXPECT_EQ(TextAt(device, "GameConfiguration/Title"), "Four Players");
    EXPECT_EQ(TextAt(device, "GameConfiguration/Stake/Value"), "500");
    EXPECT_FALSE(Usable(device, "GameConfiguration/Stake/MinusButton"));
    // Seven presses lead from 500 to the top. Labels are written out up to 2000 and shortened from
    // 10k on, while payoutCoins below keeps the full number.
    const std::vector<std::string> labels = {"2000", "10k", "50k", "250k", "1M", "2M", "5M"};
    for (const std::string& label : labels) {
        Click(device, "GameConfiguration/Stake/PlusButton");
        EXPECT_EQ(TextAt(device, "GameConfiguration/Stake/Value"), label);
    }
    EXPECT_EQ(device.game().payoutCoins, 5000000);
    EXPECT_FALSE(Usable(device, "GameConfiguration/Stake/PlusButton"));
    EXPECT_TRUE(Usable(device, "GameConfiguration/Stake/MinusButton"));

    Click(device, "GameConfiguration/Master");
    EXPECT_EQ(device.game().mode, MyGameMode::Master);
    Click(device, "GameConfiguration/Close");
    // Only the reopening is expected to bring back 500 and Classic; nothing else touches the stake
    // or mode between Close and the checks.
    Open(device);
    EXPECT_EQ(TextAt(device, "GameConfiguration/Stake/Value"), "500");
    EXPECT_EQ(device.game().payoutCoins, 500);
    EXPECT_EQ(device.game().mode, MyGameMode::Classic);
    EXPECT_FALSE(Active(device, "GameConfiguration/Master/Checkmark"));
    EXPECT_TRUE(Active(device, "GameConfiguration/Classic/Checkmark"));
    EXPECT_FALSE(Active(device, "GameConfiguration/JoinByCodeButton"));
}

TEST_F(SetupScreens, NotEnoughCoinsForTheStakeShowsTheDialogAndStartsNothing) {
    // 1000 coins cover the first stake of 500 but not the 2000 that one press on plus selects.
    MatchmakingDevice& device = Device(MyGameType::TwoPlayer, 1000);
    Open(device);
    Click(device, "GameConfiguration/Stake/PlusButton");
    Click(device, "GameConfiguration/PlayButton");
    // Gives a join that was started by mistake the time to show itself before the checks.
    Run(1);
    EXPECT_TRUE(Active(device, "NoCoinsDialog"));
    EXPECT_FALSE(device.client().InRoom());
    EXPECT_FALSE(Active(device, "MatchPlayers"));
}

TEST_F(SetupScreens, AShortCodeKeepsJoinDisabledAndAnUnknownCodeShowsTheFailureDialog) {
    MatchmakingDevice& device = Device(MyGameType::Private);
    Open(device);
    Click(device, "GameConfiguration/JoinByCodeButton");
    // Seven digits are one short of a full code; the eighth below switches both the button and the
    // hint.
    Type(device, "PrivateCodeDialog/CodeField", "1234567");
    EXPECT_FALSE(Usable(device, "PrivateCodeDialog/JoinButton"));
    EXPECT_TRUE(Active(device, "PrivateCodeDialog/Hint"));
    Type(device, "PrivateCodeDialog/CodeField", "12345678");
    EXPECT_TRUE(Usable(device, "PrivateCodeDialog/JoinButton"));
    EXPECT_FALSE(Active(device, "PrivateCodeDialog/Hint"));
    // The code has the right length but belongs to no room, so the refusal has to come from the
    // back-end rather than from the field's own check.
    Click(device, "PrivateCodeDialog/JoinButton");
    ASSERT_TRUE(Until([&] { return Active(device, "JoinFailedDialog"); }));
    EXPECT_FALSE(device.client().InRoom());
}

TEST_F(SetupScreens, APrivateRoomsStakeAboveTheCoinsShowsTheDialogAndDoesNotJoin) {
    MatchmakingDevice& owner = PrivateRoomOwner();
    // The guest owns 1000 coins, the owner's room costs 2000. The stake is known only from the
    // room, so the check can happen only after the code was entered.
    MatchmakingDevice& guest = Device(MyGameType::Private, 1000);
    JoinWithCode(guest, TextAt(owner, "RoomCode/Code"));
    ASSERT_TRUE(Until([&] { return Active(guest, "NoCoinsDialog"); }));
    Run(1);
    EXPECT_FALSE(guest.client().InRoom());
    // The count of 1 is the owner alone: the guest was not even briefly left in the room.
    EXPECT_EQ(owner.game().currentPlayersCount, 1);
}

TEST_F(SetupScreens, AFriendJoinsByCodeAndTheOwnerStartsWithTwo) {
    MatchmakingDevice& owner = PrivateRoomOwner();
    EXPECT_TRUE(Active(owner, "RoomCode"));
    // Start is blocked while the owner is alone; it becomes usable below, once the guest is in.
    EXPECT_FALSE(Usable(owner, "MatchPlayers/StartButton"));
    MatchmakingDevice& guest = Device(MyGameType::Private);
    JoinWithCode(guest, TextAt(owner, "RoomCode/Code"));
    // Each device fills its opponents from slot 0, so both players see the other one there.
    ASSERT_TRUE(Until([&] { return Active(owner, "Slots/Slot0/Avatar") && Active(guest, "Slots/Slot0/Avatar"); }));
    EXPECT_EQ(TextAt(owner, "Slots/Slot0/Avatar/Name"), "Name2");
    EXPECT_FALSE(Active(guest, "RoomCode"));
    EXPECT_FALSE(Active(guest, "GameConfiguration"));
    EXPECT_FALSE(Active(guest, "PrivateCodeDialog"));

    // Cancel with another player in the room does nothing.
    Click(owner, "MatchPlayers/CancelButton");
    Run(3.5);
    EXPECT_TRUE(owner.Logged("Length: 1"));
    EXPECT_TRUE(owner.client().InRoom());

    ASSERT_TRUE(Usable(owner, "MatchPlayers/StartButton"));
    Click(owner, "MatchPlayers/StartButton");
    // Only the owner pressed Start, yet both devices must load the match scene, and each exactly
    // once.
    ASSERT_TRUE(Until([&] { return owner.sceneLoads == 1 && guest.sceneLoads == 1; }));
}

TEST_F(SetupScreens, SharingBeforeTheRoomExistsWaitsForTheCode) {
    MatchmakingDevice& owner = Device(MyGameType::Private);
    Open(owner);
    Click(owner, "GameConfiguration/PlayButton");
    // No time has run since the press, so the code cannot have arrived; this makes sure that the
    // share below really comes too early.
    ASSERT_EQ(TextAt(owner, "RoomCode/Code"), ControlAvatars::kFetching);
    Click(owner, "RoomCode/ShareButton");
    // The clipboard stays empty until the code exists; the early press is remembered and carried
    // out then.
    ASSERT_TRUE(Until([&] { return owner.world->singleton<Clipboard>().GetText() != ""; }));
    const std::string code = TextAt(owner, "RoomCode/Code");
    EXPECT_EQ(owner.world->singleton<Clipboard>().GetText(),
              "Join me in Dice Court. My PRIVATE ROOM CODE is: " + code +
                  "\n\nDownload Dice Court from: https://play.google.com/store/apps/details?id=com.dicecourt.ludo");
}

TEST_F(SetupScreens, TheBackButtonLeavesAnEmptyRandomRoom) {
    MatchmakingDevice& device = Device(MyGameType::TwoPlayer);
    Open(device);
    Click(device, "GameConfiguration/PlayButton");
    ASSERT_TRUE(Until([&] { return device.client().InRoom(); }));
    EXPECT_TRUE(Active(device, "MatchPlayers/BackButton"));
    // A two-player game has a single opponent, so the rings beyond slot 0 are hidden.
    EXPECT_FALSE(Active(device, "Slots/Slot1/ProgressBar"));
    Click(device, "MatchPlayers/BackButton");
    // Leaving the room takes a round trip to the relay, whereas the screen is already closed by
    // the press itself.
    ASSERT_TRUE(Until([&] { return !device.client().InRoom(); }));
    EXPECT_FALSE(Active(device, "MatchPlayers"));
    Run(9); // no computer seats for a room that was left
    EXPECT_EQ(device.sceneLoads, 0);
}

} // namespace
} // namespace dc
