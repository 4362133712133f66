/*
 * Handles the main menu's start-up and buttons. Start copies the scene's panels and labels into
 * GameManager; the play buttons later store the mode, stake and table there as well. Quick games
 * end in startRandomGame, which hands over to the installed matchmaking or shows the waiting panel
 * through those stored references. Start must therefore run before a button is used. Scene
 * references may be null: the helpers here skip them.
 */
#include "menu/InitMenuScript.h"

#include "account/MyPlayerData.h"
#include "account/PlayFabManager.h"
#include "account/StaticStrings.h"
#include "ads/AdsManager.h"
#include "engine/core/GameObject.h"
#include "engine/core/ScreenshotHook.h"
#include "engine/core/World.h"
#include "engine/ui/Audio.h"
#include "engine/ui/Image.h"
#include "engine/ui/InputField.h"
#include "engine/ui/Text.h"
#include "match/GameManager.h"
#include "menu/OnlineMatchmaking.h"
#include "menu/WindowTransitionController.h"
#include "sdk/Toast.h"

#include <charconv>
#include <filesystem>

namespace dc {

namespace {

void SetActive(GameObject* object, bool active) {
    if (object) object->SetActive(active);
}

GameObject* ObjectOf(Text* text) {
    return text ? &text->gameObject() : nullptr;
}

} // namespace

void InitMenuScript::Awake() {
    interstitials_ = StartCoroutine(ShowInterstitialEvery30s());
}

// Waits before showing, so the first advert comes 30 seconds after the menu wakes, not at once.
// The loop has no end of its own.
Routine InitMenuScript::ShowInterstitialEvery30s() {
    while (true) {
        Wait wait(kInterstitialSeconds);
        co_await wait;
        AdsManager::ShowInterstitial();
    }
}

void InitMenuScript::Start() {
    PlayerPrefs& prefs = world().prefs();
    // A stored 1 means muted; with nothing stored the sound is on.
    AudioListener::volume = prefs.GetInt(StaticStrings::SoundsKey, 0) == 1 ? 0.0f : 1.0f;
    if (!StaticStrings::isFourPlayerModeEnabled) SetActive(FourPlayerMenuButton, false);

    GameManager& gm = GameManager::Instance();
    // These are plain pointers into this menu's scene, so each new menu must store its own again.
    // startQuickGame and the static startRandomGame read some of them back.
    gm.FacebookLinkButton = FacebookLinkButton;
    gm.dialog = dialog;
    gm.tablesCanvas = tablesCanvas;
    gm.facebookFriendsMenu = fbFriendsMenu;
    gm.matchPlayerObject = matchPlayer;
    gm.backButtonMatchPlayers = backButtonMatchPlayers;
    gm.MatchPlayersCanvas = MatchPlayersCanvas;
    gm.coinsTextMenu = ObjectOf(coinsText);
    gm.coinsTextShop = ObjectOf(coinsTextShop);
    gm.initMenuScript = &gameObject();

    const std::string reward = std::to_string(StaticStrings::rewardForVideoAd);
    if (videoRewardText) videoRewardText->text = "+" + reward;
    if (rewardDialogText) rewardDialogText->text = "1 Video = " + reward + " Coins";
    if (rewardGiftText) rewardGiftText->text = "X " + reward;
    if (playerName) playerName->text = gm.nameMy;
    // Without an avatar the image keeps the sprite it has in the scene.
    if (playerAvatar && gm.avatarMy) playerAvatar->sprite = gm.avatarMy;
    if (prefs.GetString("LoggedType") == "Facebook") SetActive(FacebookLinkButton, false);
    ShowRatePromptWhenDue();
}

// Asks at every multiple of eight until the rating is recorded. With nothing stored the count
// reads as 1, so a new player is not asked.
void InitMenuScript::ShowRatePromptWhenDue() {
    PlayerPrefs& prefs = world().prefs();
    const int played = prefs.GetInt("GamesPlayed", 1);
    if (played % kRatePromptEvery != 0 || prefs.GetInt("GameRated", 0) != 0) return;
    SetActive(rateWindow, true);
    // Moves the count off the multiple, or each return to the menu would ask again: 8 becomes 9,
    // and the next prompt waits for 16.
    prefs.SetInt("GamesPlayed", played + 1);
}

void InitMenuScript::ShowGameConfiguration(int index) {
    GameManager& gm = GameManager::Instance();
    if (index == 0) gm.type = MyGameType::TwoPlayer;
    if (index == 1) gm.type = MyGameType::FourPlayer;
    if (index == 2) gm.type = MyGameType::Private;
    // The screen opens for an unknown index too, with the type chosen earlier.
    SetActive(GameConfigurationScreen, true);
}

void InitMenuScript::TakeScreenshot() {
    const std::filesystem::path file =
        std::filesystem::path(world().application().persistentDataPath) / "TestScreenshot.png";
    std::string error;
    ScreenshotHook& hook = world().singleton<ScreenshotHook>();
    // An empty hook means there is no screen to capture. It is tested first, as calling an empty
    // std::function throws.
    if (!hook.take || !hook.take(file, error)) {
        world().log().Warning("Screenshot not saved: " + (hook.take ? error : "this device has no screen"));
        return;
    }
    world().log().Info("Screenshot saved as " + file.string());
    ToastManager::Show("Screenshot saved");
}

void InitMenuScript::backToMenuFromTableSelect() {
    // Undoes playOffline; otherwise showSelectTableScene would still hide TheMillButton on the
    // next online visit.
    GameManager::Instance().offlineMode = false;
    SetActive(tablesCanvas, false);
    SetActive(menuCanvas, true);
    SetActive(gameTitle, true);
}

void InitMenuScript::showSelectTableScene(bool /*challengeFriend*/) {
    SetActive(TheMillButton, !GameManager::Instance().offlineMode);
    SetActive(menuCanvas, false);
    SetActive(gameTitle, false);
    SetActive(tablesCanvas, true);
}

void InitMenuScript::playOffline() {
    GameManager& gm = GameManager::Instance();
    // Set before the tables are shown, because showSelectTableScene reads it to decide on
    // TheMillButton.
    gm.offlineMode = true;
    gm.roomOwner = true;
    showSelectTableScene(false);
}

void InitMenuScript::showChangeDialog() {
    SetActive(changeDialog, true);
}

void InitMenuScript::startQuickGame() {
    // As at a table: the coins must cover the stake, or a lost match leaves the balance below 0.
    GameManager& gm = GameManager::Instance();
    // A record that is not there yet counts as 0 coins, so any positive stake opens the dialog. A
    // balance equal to the stake is enough: 100 coins cover a stake of 100, 99 do not.
    const int coins = gm.myPlayerData ? gm.myPlayerData->GetCoins() : 0;
    if (coins < gm.payoutCoins) {
        if (gm.dialog) gm.dialog->SetActive(true);
        return;
    }
    startRandomGame();
}

void InitMenuScript::startQuickGameTableNumer(int tableNumer, int fee) {
    GameManager& gm = GameManager::Instance();
    // Stake and table are stored first, since matchmaking reads them from GameManager as soon as
    // it starts.
    gm.payoutCoins = fee;
    gm.tableNumber = tableNumer;
    startRandomGame();
}

void InitMenuScript::startRandomGame() {
    // A static method has no component to ask for its world, so it takes the current one, which
    // must exist.
    World& w = *World::current();
    if (const auto& start = w.singleton<OnlineMatchmaking>().startRandomGame) {
        start();
        return;
    }
    GameManager& gm = GameManager::Instance();
    w.log().Info("Matchmaking is not available on this device yet");
    // Uses GameManager's references, as the menu's own fields are out of reach here.
    SetActive(gm.MatchPlayersCanvas, true);
    SetActive(gm.matchPlayerObject, true);
    SetActive(gm.backButtonMatchPlayers, true);
}

void InitMenuScript::showFacebookFriends() {
    SetActive(fbFriendsMenu, true);
}

void InitMenuScript::setTableNumber() {
    GameObject* object = GameObject::Find("TextTableNumber");
    Text* label = object ? object->GetComponent<Text>() : nullptr;
    if (!label) return;
    int number = 0;
    const std::string& text = label->text;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
    // The whole text must be a number that fits an int: "12" gives 12, while "12a", " 12", an
    // empty text or an overflow leaves the table number unchanged.
    if (error == std::errc() && end == text.data() + text.size())
        GameManager::Instance().tableNumber = number;
}

void InitMenuScript::ShowRewardedAd() {
    // The advert may end after the menu is destroyed. The weak pointer has then expired and the
    // answer is ignored, as it is when no reward was earned.
    AdsManager::ShowVideo([this, alive = std::weak_ptr<int>(lifetime_)](bool earned) {
        if (!earned || alive.expired()) return;
        if (PlayFabManager* manager = GameManager::Instance().playfabManager)
            manager->addCoinsRequest(StaticStrings::rewardForVideoAd);
    });
}

// Leaves for the store page without quitting; QuitGameButton does that. The rating is saved before
// the page opens, so it is kept even if the app is closed from there.
void InitMenuScript::QuitApp() {
    if (rateWindow) HideWindow(*rateWindow);
    world().prefs().SetInt("GameRated", 1);
    world().prefs().Save();
    world().application().OpenURL(world().application().storePageAddress());
}

void InitMenuScript::QuitGameButton() {
    world().application().Quit();
}

} // namespace dc
