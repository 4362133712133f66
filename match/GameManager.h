#pragma once

#include "match/MatchRelay.h"
#include "match/MyGameMode.h"
#include "match/MyGameType.h"

#include <array>
#include <memory>
#include <string>
#include <vector>

namespace dc {

class FacebookManager;
class GameObject;
class IMiniGame;
class MyPlayerData;
class PlayFabManager;
class PlayerObject;
struct Sprite;

// The one shared state record of a device (one per world, created on first use, never replaced):
// the chosen match, the seats and turn flags of the running match, the computer-player sequences
// and references to long-lived components.
class GameManager {
public:
    static GameManager& Instance(); // of the current world

    // Called when a match or room is left, a rematch is set up or the account is switched.
    // Leaves the match configuration, the seats and the computer-player sequences alone.
    void resetAllData();
    void resetTurnVariables();

    // Match configuration (menu and set-up screens).
    MyGameMode mode = MyGameMode::Classic;
    MyGameType type = MyGameType::TwoPlayer;
    // The lowest stake until a table or the set-up chooses one: the quick game plays for it. (A
    // default of 15,000,000 let a new player's quick game stake far more than the player had.)
    int payoutCoins = 500;
    int requiredPlayers = 4;
    int tableNumber = 0;
    std::string privateRoomID;
    bool JoinedByID = false;
    bool roomOwner = false;
    std::string challengedFriendID;
    std::string invitationID;
    bool offlineMode = false;
    std::string GameScene;
    bool gameSceneStarted = false;

    // Seats and turn state of the current match; valid while a match scene is loaded.
    std::vector<std::shared_ptr<PlayerObject>> playerObjects; // seat-index order
    std::shared_ptr<PlayerObject> currentPlayer;
    int myPlayerIndex = 0;
    int firstPlayerInGame = 0;
    bool isMyTurn = false;
    bool diceShot = false;
    bool needToKillOpponentToEnterHome = false;
    IMiniGame* miniGame = nullptr;
    float playerTime = 20.0f;
    int cueTime = 0;
    bool stopTimer = false;
    bool wasFault = false;
    std::vector<int> botDiceValues;
    std::vector<float> botDelays;

    // Matchmaking and opponents, by opponent slot.
    std::array<std::string, 3> opponentsIDs;
    std::array<std::string, 3> opponentsNames;
    std::array<std::shared_ptr<Sprite>, 3> opponentsAvatars;
    int readyPlayersCount = 1;
    int readyPlayers = 0;
    int currentPlayersCount = 0;
    bool opponentDisconnected = false;
    bool opponentActive = true;
    bool playerDisconnected = false;
    bool iWon = false;
    bool iLost = false;
    bool iDraw = false;

    // The in-match events go out and come in through this; offline it does nothing. The online
    // side installs its relay adapter here before the match scene loads (the board subscribes
    // when it is created).
    std::shared_ptr<MatchRelay> matchRelay = std::make_shared<OfflineMatchRelay>();

    // Player and menu references, filled in when the menu scene or the named component starts.
    std::shared_ptr<MyPlayerData> myPlayerData;
    std::string nameMy;
    std::shared_ptr<Sprite> avatarMy;
    std::string avatarMyUrl;
    std::string facebookIDMy;
    std::shared_ptr<Sprite> facebookAvatar;
    bool logged = false;
    bool LinkFbAccount = false;
    bool inviteFriendActivated = false;
    std::vector<std::string> friendsIDForStatus;
    std::vector<std::vector<std::string>> friendsStatuses;
    PlayFabManager* playfabManager = nullptr;
    FacebookManager* facebookManager = nullptr;
    GameObject* facebookFriendsMenu = nullptr;
    GameObject* initMenuScript = nullptr;
    GameObject* controlAvatars = nullptr;
    GameObject* connectionLost = nullptr;
    GameObject* dialog = nullptr;
    GameObject* invitationDialog = nullptr;
    GameObject* matchPlayerObject = nullptr;
    GameObject* backButtonMatchPlayers = nullptr;
    GameObject* MatchPlayersCanvas = nullptr;
    GameObject* reconnectingWindow = nullptr;
    GameObject* FacebookLinkButton = nullptr;
    GameObject* friendButtonMenu = nullptr;
    GameObject* smallMenu = nullptr;
    GameObject* coinsTextMenu = nullptr;
    GameObject* coinsTextShop = nullptr;
    GameObject* tablesCanvas = nullptr;
};

} // namespace dc
