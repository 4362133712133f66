#pragma once

#include "engine/core/Component.h"
#include "engine/core/Routine.h"

#include <memory>
#include <string>

namespace dc {

class GameObject;
class Image;
class InputField;
class Text;

// The main menu: the player's name, avatar and coins, the game modes, tables, offline play,
// quick games, the nickname change, the video reward, switching user and quitting; an
// interstitial advert every 30 seconds and the store-rating prompt every eighth match.
class InitMenuScript : public Component {
public:
    static constexpr float kInterstitialSeconds = 30;
    static constexpr int kRatePromptEvery = 8;

    GameObject* rateWindow = nullptr;
    GameObject* FacebookLinkButton = nullptr;
    Text* rewardDialogText = nullptr;
    Text* rewardGiftText = nullptr;
    Text* videoRewardText = nullptr;
    Text* playerName = nullptr;
    Image* playerAvatar = nullptr;
    GameObject* fbFriendsMenu = nullptr;
    GameObject* matchPlayer = nullptr;
    GameObject* backButtonMatchPlayers = nullptr;
    GameObject* MatchPlayersCanvas = nullptr;
    GameObject* menuCanvas = nullptr;
    GameObject* tablesCanvas = nullptr;
    GameObject* gameTitle = nullptr;
    GameObject* changeDialog = nullptr;
    InputField* inputNewName = nullptr;
    GameObject* tooShortText = nullptr;
    Text* coinsText = nullptr;
    Text* coinsTextShop = nullptr;
    GameObject* TheMillButton = nullptr;
    GameObject* dialog = nullptr; // not enough coins for a table
    GameObject* GameConfigurationScreen = nullptr;
    GameObject* FourPlayerMenuButton = nullptr;

    // Starts the interstitial routine.
    void Awake() override;
    // Sound volume, the four-player button, the references in GameManager, the texts and the
    // rate prompt.
    void Start() override;

    void LinkToFacebook();
    // 0: two players, 1: four players, 2: a private room; any other index keeps the type.
    void ShowGameConfiguration(int index);
    void TakeScreenshot();
    void backToMenuFromTableSelect();
    void showSelectTableScene(bool challengeFriend);
    void playOffline();
    void switchUser();
    void showChangeDialog();
    // The change dialog's confirm button: the cheat text adds coins, an empty name shows
    // tooShortText, any other name becomes the display name and "PlayerName".
    void changeUserName();
    void startQuickGame();
    void startQuickGameTableNumer(int tableNumer, int fee);
    void showFacebookFriends();
    // GameManager.tableNumber from the text of the object "TextTableNumber".
    void setTableNumber();
    void ShowRewardedAd();
    // The rate button: remembers the rating and opens the store page.
    void QuitApp();
    void QuitGameButton();

    // The matchmaking of the online side, or the menu's waiting panel while there is none.
    static void startRandomGame();

private:
    Routine ShowInterstitialEvery30s();
    void ShowRatePromptWhenDue();
    void RenameAccount(const std::string& name);
    Coroutine interstitials_;
    // Answers that arrive after the menu is gone check it.
    std::shared_ptr<int> lifetime_ = std::make_shared<int>();
};

} // namespace dc
