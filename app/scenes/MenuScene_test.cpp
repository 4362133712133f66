// The menu scene on a headless device logged into the embedded back-end and maker's server on
// loopback: offline play from a table and back, the windows and the edge cases of the menu.
#include "account/MyPlayerData.h"
#include "account/PlayFabManager.h"
#include "account/StaticStrings.h"
#include "ads/CountCycleAdsRules.h"
#include "ads/UnionAdsHelper.h"
#include "app/dev/MenuEntry.h"
#include "app/scenes/GameScene.h"
#include "app/scenes/SceneArt.h"
#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/testing/Driver.h"
#include "engine/ui/Audio.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/Toggle.h"
#include "match/GameManager.h"
#include "match/PlayerObject.h"
#include "match/StaticGameVariablesController.h"
#include "matchscreen/GameGUIController.h"
#include "menu/Fx.h"
#include "menu/OnlineMatchmaking.h"
#include "menu/RandomName.h"
#include "menu/UpdateCoinsFrameValue.h"
#include "platform/adnet/AdNetwork.h"
#include "platform/backend/BackendClient.h"
#include "platform/credentials/CredentialStore.h"
#include "sdk/DataUI.h"
#include "sdk/Invite.h"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <sstream>
#include <thread>

namespace dc {
namespace {

// Drives the real menu scene from the outside: each test clicks, types and reads by object path
// through a Driver, while the fixture ticks the world's virtual clock. A MenuDevice is started on
// a fresh temporary folder for each test, and SetUp returns only once the logged-in player's 2500
// coins show in the top bar, the balance the sums in the tests start from. Whatever depends on a
// back-end answer is waited for with Until; whatever the menu does by itself is checked at once or
// after a fixed number of frames. Advert tests call UseQuickAdverts before they wait for an
// advert. Preferences the menu reads while loading are set first and followed by ReloadMenu.
class MenuSceneTest : public ::testing::Test {
protected:
    // mkdtemp replaces the six X characters in place, which is why the pattern is a writable
    // string and is copied to folder only afterwards. The options are complete before the device
    // is built from them. A throw here fails the test before SetUp runs.
    MenuSceneTest() {
        std::string pattern = (std::filesystem::temp_directory_path() / "dc-menu-XXXXXX").string();
        if (!mkdtemp(pattern.data())) throw std::runtime_error("no temporary folder");
        folder = pattern;
        options.dataFolder = folder;
        options.autoplay = true;
        device = std::make_unique<MenuDevice>(options, art);
    }
    // The device goes first, so that nothing in it still uses the data folder when the folder is
    // removed. The listener volume is static and outlives the world: a test that starts the menu
    // silent would otherwise leave the next test at volume 0.
    ~MenuSceneTest() override {
        device.reset();
        AudioListener::volume = 1;
        std::filesystem::remove_all(folder);
    }
    // Start writes its messages to a string that is printed only if it fails. The wait for "2 500"
    // proves that login and the player's data have arrived; a fatal failure here makes the test
    // framework skip the test body.
    void SetUp() override {
        std::ostringstream out;
        ASSERT_TRUE(device->Start(out)) << out.str();
        world().log().SetConsole(false);
        ASSERT_TRUE(Until([&] { return Text("Canvas/TopBar/Coins/Text") == "2 500"; }));
    }

    World& world() { return device->world(); }
    std::string Text(std::string_view path) { return driver().Text(path).value_or("<none>"); }
    Driver driver() { return Driver(world()); }
    // Runs frames until `done`; back-end and maker's answers come over loopback in real time.
    bool Until(const std::function<bool()>& done, double virtualLimit = 30) {
        // Two limits apply: 20 seconds of real time for an answer that does not come, and
        // virtualLimit seconds of game time counted from this call. The condition is checked
        // before both, so one that already holds returns true without running a frame.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        const double end = world().time().time + virtualLimit;
        while (!done()) {
            if (std::chrono::steady_clock::now() > deadline || world().time().time > end) return false;
            world().tick();
            // The virtual clock does not wait for the network. Without this pause the frames would
            // use up the virtual limit sooner in real time and leave the loopback answers less
            // time to arrive.
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        return true;
    }
    // One advert network that fills at once, with two-second videos.
    void UseQuickAdverts() {
        // No latency makes an advert available almost at once, and the two-second countdown is
        // what the tests' 2.5-second advances are measured against.
        adnet::FillSettings quick;
        quick.latency = std::chrono::milliseconds(0);
        quick.countdownSeconds = 2;
        world().singleton<adnet::AdNetwork>().Configure(quick);
        const nlohmann::json network = {{"AppID", {{"IOS", ""}, {"Android", "app-1"}}},
                                        {"Name", "N"},
                                        {"Type", "GoogleAds"},
                                        {"RewardedVideoID", {{"IOS", ""}, {"Android", "rewarded"}}},
                                        {"InterstitialID", {{"IOS", ""}, {"Android", "interstitial"}}},
                                        {"BannerID", {{"IOS", ""}, {"Android", "banner"}}}};
        // The rules get their settings as JSON text with this one network in the list. They are
        // initialized before the helper takes them over, because the pointer here is empty after
        // the move.
        auto rules = std::make_unique<CountCycleAdsRules>(
            "", nlohmann::json{{"DefaultName", ""}, {"AdsList", nlohmann::json::array({network})}}.dump());
        rules->Initialize();
        UnionAdsHelper::Instance().SetAdsRules(std::move(rules));
    }
    // The match itself needs no network: it runs from event to event on the virtual clock.
    bool PlayToTheFinish() {
        // The match screen may not exist yet when this is first asked, so a null instance counts
        // as not finished.
        const auto finished = [] {
            GameGUIController* screen = GameGUIController::Instance();
            return screen && screen->FinishWindowActive;
        };
        // The limit is four hours on the world's clock, 14400 seconds since that clock began and
        // not since this call. Jumping from event to event keeps this short in real time. A match
        // that hits the limit makes the final finished() return false.
        while (!finished() && world().time().time < 4 * 3600)
            world().advanceToNextEvent();
        return finished();
    }
    // A failed assertion in this helper leaves only the helper: the test is marked as failed, but
    // its body goes on with the next line.
    void Click(std::string_view path) { ASSERT_TRUE(driver().Click(path)) << driver().error(); }
    // Loads the menu again, as leaving a match does.
    void ReloadMenu() {
        // The two frames let callers look at the new scene right away, without a wait of their
        // own.
        world().scenes().LoadScene("MenuScene");
        world().tick();
        world().tick();
    }

    std::filesystem::path folder;
    // Declared before the device, as are the options: members are built in this order and
    // destroyed in reverse, so the art exists before the scene that uses it and outlives it.
    BlankArt art;
    MenuEntryOptions options;
    std::unique_ptr<MenuDevice> device;
};

// The coins expected at the end depend on where the player finishes, so the test works them out
// from the match screen instead of fixing the result. From 2500 coins the 500 stake leaves 2000; a
// win adds 1500 and makes 3500, and a third or fourth place leaves 2000.
TEST_F(MenuSceneTest, AnOfflineFourSeatTableIsPlayedAndTheMenuShowsTheNewCoinsAndStatistics) {
    Click("Canvas/TopBar/PlayerAvatar");
    EXPECT_EQ(Text("PlayerInfoWindow/Window/Games played Value"), "0");
    Click("PlayerInfoWindow/Window/Close");

    Click("Canvas/Menu/PlayOfflineButton");
    world().tick(); // the table buttons start
    EXPECT_TRUE(driver().IsActive("Canvas/Tables"));
    EXPECT_FALSE(driver().IsActive("Canvas/Tables/TheMillButton")); // online only
    Click("Canvas/Tables/Table4-500");
    ASSERT_TRUE(Until([&] { return world().scenes().activeSceneName() == "GameScene"; }));
    // The computer seats are named from the menu's name list.
    const std::vector<std::string>& names = RandomName::Instance()->nameList;
    // The list is read while GameScene is active, so RandomName has to outlast the menu scene that
    // filled the seats.
    ASSERT_GE(names.size(), 200u);
    for (const std::string& name : GameManager::Instance().opponentsNames)
        EXPECT_NE(std::find(names.begin(), names.end(), name), names.end()) << name;

    ASSERT_TRUE(PlayToTheFinish());
    GameGUIController& screen = *GameGUIController::Instance();
    // The prize is read before leaving, while the match screen still exists. Index 0 earns the
    // first prize, index 1 the second and later places nothing; a player missing from the list
    // also counts as 0.
    int prize = 0;
    for (std::size_t place = 0; place < screen.playersFinished.size(); ++place)
        if (screen.playersFinished[place]->id == GameManager::Instance().playfabManager->PlayFabId)
            prize = place == 0 ? screen.firstPlacePrize : place == 1 ? screen.secondPlacePrize : 0;
    EXPECT_EQ(screen.firstPlacePrize, 1500);

    Click("GameFinishWindow/Window/LeaveButton");
    ASSERT_TRUE(Until([&] { return world().scenes().activeSceneName() == "MenuScene"; }));
    // The same balance is checked in two forms: the top bar groups the digits, as in "3 500",
    // while the player information window shows them plain, as in "3500".
    const std::string coins = std::to_string(2500 - 500 + prize);
    EXPECT_TRUE(Until([&] {
        return Text("Canvas/TopBar/Coins/Text") == UpdateCoinsFrameValue::Format(2000 + prize);
    })) << Text("Canvas/TopBar/Coins/Text");
    // This counter reads 1 when absent, so one match brings it to 2, while the statistic shown in
    // the window goes from 0 to 1.
    EXPECT_EQ(world().prefs().GetInt("GamesPlayed", 1), 2);
    Click("Canvas/TopBar/PlayerAvatar");
    EXPECT_EQ(Text("PlayerInfoWindow/Window/Games played Value"), "1");
    EXPECT_EQ(Text("PlayerInfoWindow/Window/Coins Value"), coins);
}

// The starting 2500 coins do not cover a stake of 10000. The refusal needs no back-end answer, so
// a single frame is enough before the checks.
TEST_F(MenuSceneTest, ATableAboveTheBalanceShowsTheDialogAndStaysInTheMenu) {
    Click("Canvas/Menu/PlayOfflineButton");
    world().tick();
    Click("Canvas/Tables/Table4-10000");
    world().tick();
    EXPECT_TRUE(driver().IsActive("NotEnoughCoinsDialog"));
    EXPECT_EQ(world().scenes().activeSceneName(), "MenuScene");
    EXPECT_TRUE(driver().LogContains("Fee: 10000  Coins: 2500"));
}

TEST_F(MenuSceneTest, TheTableNumberIsTheNumberInItsTextAndAScreenshotNeedsAScreen) {
    Click("Canvas/Menu/PlayOfflineButton");
    world().tick();
    GameManager& gm = GameManager::Instance();
    // The cases run in order on the same GameManager. "x" and the empty text hold no number and
    // must give 4 after the "4" before them; the final "2" shows that the number can still change.
    const struct {
        const char* typed;
        int tableNumber;
    } cases[] = {{"4", 4}, {"x", 4}, {"", 4}, {"2", 2}};
    for (const auto& typed : cases) {
        ASSERT_TRUE(driver().Type("Canvas/Tables/TableNumber", typed.typed));
        // The label repeats what was typed, even when it holds no number; only the button turns
        // the text into a table number.
        EXPECT_EQ(Text("Canvas/Tables/TableNumber/TextTableNumber"), typed.typed);
        Click("Canvas/Tables/SetTableNumberButton");
        EXPECT_EQ(gm.tableNumber, typed.tableNumber) << "typed \"" << typed.typed << "\"";
    }

    Click("Canvas/Tables/BackButton");
    world().tick();
    Click("Canvas/Menu/ScreenshotButton");
    EXPECT_TRUE(driver().LogContains("Screenshot not saved: this device has no screen"));
}

TEST_F(MenuSceneTest, NicknameChange) {
    const std::string name = Text("Canvas/TopBar/PlayerName");
    Click("Canvas/Menu/NicknameButton");
    // An empty nickname: the dialog stays open with its hint.
    Click("ChangeDialog/ConfirmButton");
    EXPECT_TRUE(driver().IsActive("ChangeDialog/TooShortText"));
    EXPECT_TRUE(driver().IsActive("ChangeDialog"));

    // The cheat text adds coins and keeps the name.
    ASSERT_TRUE(driver().Type("ChangeDialog/InputNewName", StaticStrings::addCoinsHackString));
    Click("ChangeDialog/ConfirmButton");
    // The cheat is worth 1 000 000 coins: 2500 + 1 000 000 = 1 002 500.
    EXPECT_TRUE(Until([&] { return Text("Canvas/TopBar/Coins/Text") == "1 002 500"; }));
    EXPECT_EQ(Text("Canvas/TopBar/PlayerName"), name);
    EXPECT_TRUE(Until([&] { return !driver().IsActive("ChangeDialog"); }));

    // A real nickname is shown once the back-end took it.
    Click("Canvas/Menu/NicknameButton");
    ASSERT_TRUE(driver().Type("ChangeDialog/InputNewName", "Marble Queen"));
    Click("ChangeDialog/ConfirmButton");
    // The name in the top bar is the signal to wait for: the stored guest name and the
    // GameManager's name must already match it by then.
    EXPECT_TRUE(Until([&] { return Text("Canvas/TopBar/PlayerName") == "Marble Queen"; }));
    EXPECT_EQ(world().prefs().GetString("GuestPlayerName"), "Marble Queen");
    EXPECT_EQ(GameManager::Instance().nameMy, "Marble Queen");
}

TEST_F(MenuSceneTest, TheRatePromptComesEveryEighthMatch) {
    EXPECT_FALSE(driver().IsActive("RateWindow")); // "GamesPlayed" absent reads 1
    struct Case {
        int gamesPlayed;
        bool shown;
        int after;
    };
    // Multiples of eight show the prompt, and showing it moves the counter on by one: 8 becomes 9,
    // so the next load of the menu does not ask again. 9 shows nothing and stays 9. The last case
    // has to be one that shows the window, because the rate button is pressed in it next.
    for (const Case c : {Case{8, true, 9}, Case{9, false, 9}, Case{16, true, 17}}) {
        world().prefs().SetInt("GamesPlayed", c.gamesPlayed);
        ReloadMenu();
        EXPECT_EQ(driver().IsActive("RateWindow"), c.shown) << c.gamesPlayed;
        EXPECT_EQ(world().prefs().GetInt("GamesPlayed", 1), c.after) << c.gamesPlayed;
    }
    Click("RateWindow/RateButton");
    EXPECT_EQ(world().prefs().GetInt("GameRated"), 1);
    // A fatal check, because back() on an empty list is undefined behaviour.
    ASSERT_FALSE(world().application().openedUrls().empty());
    EXPECT_NE(world().application().openedUrls().back().find("details?id="), std::string::npos);
    // 24 is three times eight and would bring the prompt up again if the game had not been rated.
    world().prefs().SetInt("GamesPlayed", 24);
    ReloadMenu();
    EXPECT_FALSE(driver().IsActive("RateWindow")); // rated once: never asked again
}

// The stored values are the reverse of the toggles: 1 means off and 0 or absent means on.
// Switching the sounds back on therefore writes 0, and switching the notifications off writes 1.
TEST_F(MenuSceneTest, SoundsSwitchedOffStartTheMenuSilentWithTheToggleOff) {
    world().prefs().SetInt(StaticStrings::SoundsKey, 1);
    ReloadMenu();
    EXPECT_EQ(AudioListener::volume.load(), 0.0f);
    // The toggle is looked up before the settings button is pressed, so it must already have taken
    // its state from the preferences when the menu loaded.
    GameObject* sounds = driver().Find("SettingsWindow/Window/Sounds");
    ASSERT_NE(sounds, nullptr);
    EXPECT_FALSE(sounds->GetComponent<Toggle>()->isOn());
    Click("Canvas/TopBar/SettingsButton");
    Click("SettingsWindow/Window/Sounds");
    EXPECT_EQ(AudioListener::volume.load(), 1.0f);
    EXPECT_EQ(world().prefs().GetInt(StaticStrings::SoundsKey), 0);
    Click("SettingsWindow/Window/Notifications");
    EXPECT_EQ(world().prefs().GetInt(StaticStrings::NotificationsKey), 1);
    EXPECT_TRUE(driver().LogContains("Clear notifications!"));
}

TEST_F(MenuSceneTest, TheGemBalanceAndTheInvitationScreenAreLive) {
    DataUI* gems = driver().Find("Canvas")->GetComponent<DataUI>();
    ASSERT_NE(gems, nullptr);
    // The optional keeps "no answer yet" apart from "answered with false". The callback writes to
    // this local by reference, so the test has to wait for the answer before going on.
    std::optional<bool> changed;
    gems->ChangGem(1500, "test", true, [&changed](bool ok) { changed = ok; });
    ASSERT_TRUE(Until([&] { return changed.has_value() && Text("Canvas/TopBar/Gems/Text") == "1500"; }));
    EXPECT_TRUE(*changed);
    // A thousand Gems count as one dollar, so 1500 Gems read as 1.5.
    EXPECT_EQ(Text("Canvas/TopBar/GemMoney"), "$ 1.5");

    Click("Canvas/Menu/InviteButton");
    // The code is empty until it has been fetched, and the later check needs the real one to type
    // it back in.
    ASSERT_TRUE(Until([&] { return Text("InviteWindow/InviteCode") != ""; }));
    EXPECT_EQ(Text("InviteWindow/RewardText"), "Earn 250 coins");
    EXPECT_TRUE(driver().IsActive("InviteWindow/Receive"));
    // One's own code is refused without a request.
    ASSERT_TRUE(driver().Type("InviteWindow/Receive/InputField", Text("InviteWindow/InviteCode")));
    Click("InviteWindow/Receive/RedeemButton");
    EXPECT_EQ(Text("DialogGUI/Toast/Text"), "The invitation code is wrong.");

    // Gems a redeemed code earns fly to the top bar's Gem counter.
    Fx* fx = Fx::Instance();
    ASSERT_NE(fx, nullptr);
    EXPECT_EQ(fx->GemTarget, driver().Find("Canvas/TopBar/Gems"));
    // The effect makes seven flying items for 50 Gems, not one for each Gem. After 1.5 seconds all
    // seven have landed and are back in the pool for reuse.
    const int created = fx->createdItems();
    // The player's own code is refused, so the test raises the event itself instead of redeeming a
    // code.
    driver().Find("InviteWindow")->GetComponent<Invite>()->gemsEarned(50);
    EXPECT_EQ(fx->createdItems(), created + 7);
    driver().Advance(1.5);
    EXPECT_EQ(fx->pooledGems(), 7u);
}

TEST_F(MenuSceneTest, TheProfileEditorSavesTheNameAndTheChosenAvatar) {
    Click("Canvas/TopBar/PlayerAvatar");
    Click("PlayerInfoWindow/Window/EditProfileButton");
    world().tick(); // the editor starts and makes its avatar buttons
    GameObject* grid = driver().Find("EditProfileWindow/AvatarGrid");
    ASSERT_NE(grid, nullptr);
    // The test presses the child at index 3, so at least four avatars must exist.
    ASSERT_GE(grid->children().size(), 4u);
    ASSERT_TRUE(driver().Type("EditProfileWindow/NameField", "Dice Duke"));
    grid->children()[3]->GetComponent<Button>()->Press();
    Click("EditProfileWindow/SaveButton");
    // The name, the avatar and the top bar are checked straight after the click, so saving has to
    // update them locally without waiting for an answer. Only the closing of the window is waited
    // for.
    const GameManager& gm = GameManager::Instance();
    EXPECT_EQ(gm.myPlayerData->GetAvatarIndex(), "3");
    EXPECT_EQ(gm.myPlayerData->GetPlayerName(), "Dice Duke");
    EXPECT_EQ(gm.nameMy, "Dice Duke");
    EXPECT_EQ(Text("Canvas/TopBar/PlayerName"), "Dice Duke");
    EXPECT_EQ(driver().Find("Canvas/TopBar/PlayerAvatar")->GetComponent<Image>()->sprite, gm.avatarMy);
    // The button's position is the avatar index: child 3 stores the text "3" and shows entry 3 of
    // the avatar table.
    EXPECT_EQ(gm.avatarMy, EnsureImageTables(art).avatars[3]);
    EXPECT_TRUE(Until([&] { return !driver().IsActive("EditProfileWindow"); }));
}

TEST_F(MenuSceneTest, TheGameModeButtonsChooseTheTypeAndOpenTheSetUp) {
    struct Case {
        const char* button;
        MyGameType type;
    };
    for (const Case c : {Case{"Canvas/Menu/FourPlayerMenuButton", MyGameType::FourPlayer},
                         Case{"Canvas/Menu/PrivateRoomButton", MyGameType::Private},
                         Case{"Canvas/Menu/TwoPlayerButton", MyGameType::TwoPlayer}}) {
        Click(c.button);
        EXPECT_EQ(GameManager::Instance().type, c.type) << c.button;
        EXPECT_TRUE(driver().IsActive("GameConfiguration")) << c.button;
    }
    // The set-up screen goes on to the matchmaking screen, and back closes it.
    Click("GameConfiguration/PlayButton");
    EXPECT_TRUE(driver().IsActive("Matchmaking/MatchPlayers"));
    Click("MatchPlayers/BackButton");
    EXPECT_FALSE(driver().IsActive("Matchmaking/MatchPlayers"));
    // The quick game goes to the online side's matchmaking; without one the matchmaking canvas
    // is shown and waits.
    int started = 0;
    // The hook takes the place of the online matchmaking and only counts its calls. While it is
    // set, the menu must leave the matchmaking panel closed.
    world().singleton<OnlineMatchmaking>().startRandomGame = [&started] { ++started; };
    Click("Canvas/Menu/QuickGameButton");
    EXPECT_EQ(started, 1);
    EXPECT_FALSE(driver().IsActive("Matchmaking/MatchPlayers"));
    world().singleton<OnlineMatchmaking>().startRandomGame = nullptr;
    Click("Canvas/Menu/QuickGameButton");
    EXPECT_EQ(started, 1);
    // activeInHierarchy also requires every parent to be active, so a canvas switched on under a
    // hidden parent would fail here.
    EXPECT_TRUE(GameManager::Instance().MatchPlayersCanvas->activeInHierarchy());
}

// The first click must set the stake to the lowest bid and start a game. The second finds a stake
// of 2501 against 2500 coins and must stop at the dialog, so the count stays at 1.
TEST_F(MenuSceneTest, AQuickGamePlaysForTheLowestStakeAndNeverForMoreThanTheCoins) {
    int started = 0;
    world().singleton<OnlineMatchmaking>().startRandomGame = [&started] { ++started; };
    Click("Canvas/Menu/QuickGameButton");
    EXPECT_EQ(started, 1);
    EXPECT_EQ(GameManager::Instance().payoutCoins, StaticStrings::bidValues[0]);
    GameManager::Instance().payoutCoins = 2501; // one more than the coins
    Click("Canvas/Menu/QuickGameButton");
    EXPECT_EQ(started, 1);
    EXPECT_TRUE(driver().IsActive("NotEnoughCoinsDialog"));
}

TEST_F(MenuSceneTest, SwitchingUserForgetsTheDeviceAndGoesToTheLoginScene) {
    // Opened on the device's own data path, so it sees the credentials the login stored. The guest
    // id must be there first, or its absence at the end would prove nothing.
    const CredentialStore credentials(world().application().persistentDataPath);
    ASSERT_TRUE(credentials.Get(CredentialStore::kGuestId));
    // Only the name of the active scene matters here, so a builder that makes a single object is
    // enough.
    world().scenes().Register("LoginSplash", [](World&) { GameObject::Create("Splash"); });
    Click("Canvas/Menu/SwitchUserButton");
    ASSERT_TRUE(Until([&] { return world().scenes().activeSceneName() == "LoginSplash"; }));
    EXPECT_FALSE(credentials.Get(CredentialStore::kGuestId));
    EXPECT_EQ(world().prefs().GetString("LoggedType"), "");
    // The search includes inactive objects, so a manager that was merely switched off would fail
    // the check.
    EXPECT_EQ(GameObject::FindIncludingInactive("PlayFabManager"), nullptr);
    EXPECT_EQ(GameManager::Instance().avatarMy, nullptr);
}

TEST_F(MenuSceneTest, AnInterstitialEveryThirtySecondsAndCoinsForAWatchedVideo) {
    UseQuickAdverts();
    UnionAdsHelper& ads = UnionAdsHelper::Instance();
    ASSERT_TRUE(Until([&] { return ads.IsInterstitialAvailable() && ads.IsRewardedVideoAvailable(); }));

    // The adverts are ready before the reload, so the timer starts at a known moment with an
    // interstitial available. 29.5 seconds are too early; another 0.6 makes 30.1 and passes the
    // 30-second mark.
    ReloadMenu(); // the menu's advert timer starts with the menu
    driver().Advance(29.5);
    EXPECT_FALSE(driver().IsActive("AdCanvas/AdOverlay"));
    driver().Advance(0.6);
    ASSERT_TRUE(driver().IsActive("AdCanvas/AdOverlay/Close"));
    Click("AdCanvas/AdOverlay/Close");

    ASSERT_TRUE(Until([&] { return ads.IsRewardedVideoAvailable(); }));
    Click("Canvas/Menu/VideoRewardButton");
    // The window announces 250 coins, which turns the starting 2500 into the "2 750" expected at
    // the end.
    EXPECT_EQ(Text("VideoRewardWindow/RewardDialogText"), "1 Video = 250 Coins");
    EXPECT_EQ(Text("VideoRewardWindow/Gift/RewardGiftText"), "X 250");
    Click("VideoRewardWindow/WatchButton");
    ASSERT_TRUE(driver().IsActive("AdCanvas/AdOverlay/Close"));
    driver().Advance(2.5); // watched to the end
    Click("AdCanvas/AdOverlay/Close");
    EXPECT_TRUE(Until([&] { return Text("Canvas/TopBar/Coins/Text") == "2 750"; }))
        << Text("Canvas/TopBar/Coins/Text");
}

// Every coin the player earns or spends in one run reaches the back-end: a wheel spin, the video
// gift, a chat pack and an offline table, and the stored balance is the sum of them all.
TEST_F(MenuSceneTest, TheBackEndBalanceIsTheStartPlusRewardsMinusPricesAndStakes) {
    UseQuickAdverts();
    ASSERT_TRUE(Until([&] { return UnionAdsHelper::Instance().IsRewardedVideoAvailable(); }));
    ReloadMenu(); // the menu's advert timer starts with the menu: 30 s until the first interstitial
    // A running sum kept by the test: each step below adds or subtracts its own amount, and the
    // total is compared only at the end, so a change lost on the way shows up as a difference.
    int expected = 2500;

    Click("Canvas/Menu/FortuneWheelButton");
    Click("FortuneWheelWindow/FreeTurnButton");
    // The text starts with a plus sign once the prize is known; "+100", for example, would add
    // 100. The limit of 6 virtual seconds, with the fixed advances of 1.2, 2.5 and 1.0, comes to
    // 10.7 seconds, which leaves room before the interstitial at 30.
    ASSERT_TRUE(Until([&] { return Text("FortuneWheelWindow/DeltaCoinsText").starts_with("+"); }, 6));
    expected += std::stoi(Text("FortuneWheelWindow/DeltaCoinsText").substr(1));
    driver().Advance(1.2);
    EXPECT_EQ(Text("FortuneWheelWindow/CountText"), "(9/10)");
    Click("FortuneWheelWindow/Close");

    Click("Canvas/Menu/GiftButton");
    // Unlike the video reward button, the gift button starts the advert directly, with no window
    // in between.
    ASSERT_TRUE(driver().IsActive("AdCanvas/AdOverlay/Close"));
    driver().Advance(2.5); // watched to the end
    Click("AdCanvas/AdOverlay/Close");
    ASSERT_TRUE(Until([&] { return driver().IsActive("GiftRewardWindow"); }));
    expected += StaticStrings::rewardForVideoAd;
    Click("GiftRewardWindow/Close");

    Click("Canvas/Menu/ShopButton");
    driver().Advance(1.0); // the window grows in
    Click("ShopWindow/Tab1/Button");
    world().tick(); // the lists are built when their tab first shows
    Click("ShopWindow/Tab1/Panel/ChatList/ChatPack0/BuyButton");
    expected -= StaticStrings::chatPrices[0];
    EXPECT_EQ(Text("ShopWindow/Tab1/Panel/ChatList/ChatPack0/BuyButton/Text"), "Owned");
    Click("ShopWindow/Close");

    Click("Canvas/Menu/PlayOfflineButton");
    world().tick();
    Click("Canvas/Tables/Table2-500");
    ASSERT_TRUE(Until([&] { return world().scenes().activeSceneName() == "GameScene"; }));
    ASSERT_TRUE(PlayToTheFinish());
    GameGUIController& screen = *GameGUIController::Instance();
    // At a table for two only the first place pays, so it is enough to look at the front of the
    // list: a win adds the first prize less the 500 stake, a loss just takes the 500.
    const bool won = screen.playersFinished.front()->id == GameManager::Instance().playfabManager->PlayFabId;
    expected += -500 + (won ? screen.firstPlacePrize : 0);
    Click("GameFinishWindow/Window/LeaveButton");
    ASSERT_TRUE(Until([&] { return world().scenes().activeSceneName() == "MenuScene"; }));

    // What the back-end stores, once every write has answered.
    std::optional<int> stored;
    ASSERT_TRUE(Until([&] {
        // Reading while writes are still pending could return an older balance. Once none are
        // left, the request is sent and the wait ends in the same pass, so it is sent only once;
        // its answer is awaited separately below.
        if (BackendClient::Current().pending() > 0) return false;
        BackendClient::Current().GetUserData(
            GameManager::Instance().playfabManager->PlayFabId,
            [&](const UserDataMap& data) { stored = MyPlayerData::ParseInt(data.at("Coins").Value); },
            [](const BackendError& error) { ADD_FAILURE() << error.errorMessage; });
        return true;
    }));
    ASSERT_TRUE(Until([&] { return stored.has_value(); }));
    EXPECT_EQ(*stored, expected);
    // The local copy must agree with the back-end as well, so a change made on one side only is
    // caught.
    EXPECT_EQ(LocalPlayerData().GetCoins(), expected);
}

// Quitting is only recorded as a request on the application, so the test can check it and then
// shut the world down normally.
TEST_F(MenuSceneTest, TheBackKeyQuits) {
    driver().Key("Escape");
    world().tick();
    EXPECT_TRUE(world().application().quitRequested());
}

} // namespace
} // namespace dc
