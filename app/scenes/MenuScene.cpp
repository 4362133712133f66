/*
 * Builds the menu scene: one canvas with the menu buttons, the top bar, the table choice and the
 * pop-up windows, plus a few objects that outlive the scene. InitMenuScript, DataUI and Windows
 * sit on the canvas; each build function stores its objects in their fields, and later ones read
 * them. Button handlers look windows up at the press, so a button may be built before its window.
 * Fields that are copied during the build are different: the top bar must precede the profile
 * editor and the fly effect, and the menu buttons must precede the gift button.
 */
#include "app/scenes/MenuScene.h"

#include "account/StaticStrings.h"
#include "ads/PromotionSlot.h"
#include "app/scenes/FortuneWheelWindow.h"
#include "app/scenes/FriendsWindow.h"
#include "app/scenes/GameScene.h"
#include "app/scenes/GiftButton.h"
#include "app/scenes/MatchSetupScreens.h"
#include "app/scenes/PlayerInfoWindow.h"
#include "app/scenes/SceneArt.h"
#include "app/scenes/SceneParts.h"
#include "app/scenes/ShopLists.h"
#include "engine/core/Animator.h"
#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/InputField.h"
#include "engine/ui/LayoutGroup.h"
#include "engine/ui/Text.h"
#include "engine/ui/Toggle.h"
#include "match/GameManager.h"
#include "matchscreen/ComputerNames.h"
#include "menu/ChangeStoreTabsColor.h"
#include "menu/DialogGUIController.h"
#include "menu/EditProfileController.h"
#include "menu/Fx.h"
#include "menu/InitMenuScript.h"
#include "menu/MenuEffect.h"
#include "menu/OnlineMatchmaking.h"
#include "menu/PlayerInfoController.h"
#include "menu/QuitOnEscapeOrBack.h"
#include "menu/RandomName.h"
#include "menu/SelectedTabluButtonClicked.h"
#include "menu/SettingsWindowController.h"
#include "menu/UpdateCoinsFrameValue.h"
#include "menu/WindowTransitionController.h"
#include "online/MatchmakingManager.h"
#include "online/RelayConnection.h"
#include "sdk/DataUI.h"
#include "sdk/GemUI.h"
#include "sdk/Invite.h"
#include "sdk/ShareButtons.h"
#include "sdk/Toast.h"

#include <cmath>
#include <numbers>

namespace dc {

namespace {

using namespace scene;

// Items of one fly effect, as for the coins of a gain.
constexpr int kFlyingItems = 7;
// The server data key of the Gem balance and its exchange rate.
constexpr const char* kGemName = "gem";
constexpr float kGemsPerDollar = 1000;

const Color kGold = Color::FromBytes(255, 214, 64);
const Color kOrange = Color::FromBytes(236, 140, 30); // reward buttons: white reads on it
const Color kGreen = Color::FromBytes(46, 160, 90);
const Color kRed = Color::FromBytes(206, 60, 70);
const Color kPill = Color::FromBytes(52, 34, 100, 220); // reads on the violet background

// The seat count goes to the button component as its table number, and the fee is the stake in
// coins.
struct Table {
    int seats;
    int fee;
};
// The order is the layout: BuildTables puts even entries in the left column and odd ones in the
// right, so each row offers one fee for two seats and for four.
constexpr Table kTables[] = {{2, 500}, {4, 500}, {2, 2000}, {4, 2000}, {2, 10000}, {4, 10000}};
constexpr Table kTheMill = {4, 50000}; // the high table, online only

// Makes a sparkle's animation visible: it swells and fades once per turn of "Menu_Effect". The
// sparkles are slow (a turn takes seconds), so every sparkle changes its look at the same few
// moments a second: the window then draws a few frames a second for them instead of every one.
class Twinkle : public Component {
public:
    static constexpr double kChangesPerSecond = 4;

    Animator* animator = nullptr;
    Image* image = nullptr;
    void Update() override {
        if (!animator || !image || !animator->isPlaying()) return;
        // Counts quarter seconds of scaled time: at 2.6 s it is floor(10.4) = 10. The next moment
        // is then 11 / 4 = 2.75 s, 0.15 s away; at a time scale of 0.5 that takes 0.3 s of real
        // time, hence the division below. At a scale of 0 the moment never comes and the division
        // would be by zero, so no frame is requested.
        const double moment = std::floor(world().scaledNow() * kChangesPerSecond);
        // A loop that sleeps between frames wakes for the next moment.
        if (world().time().timeScale > 0)
            world().RequestFrameIn(((moment + 1) / kChangesPerSecond - world().scaledNow()) /
                                   world().time().timeScale);
        // The wake-up is requested before this return, so a frame drawn for some other reason
        // still leaves the next change scheduled.
        if (moment == shownMoment_) return;
        shownMoment_ = moment;
        // Half a sine wave: 0 at the start of a turn, 1 in the middle, 0 at the end. The scale
        // thus runs from 0.4 to 1 and back while the opacity runs from 0 to 1 and back.
        const float wave = std::sin(animator->normalizedTime() * std::numbers::pi_v<float>);
        transform().localScale = {0.4f + 0.6f * wave, 0.4f + 0.6f * wave, 1};
        image->color.a = wave;
    }

private:
    // Scaled time does not go below zero, so -1 matches no moment and the first update sets the
    // look.
    double shownMoment_ = -1;
};

// The pop-up windows that the menu's buttons show (on the canvas, so it lives with the scene).
struct Windows : Component {
    // The fields are null until the matching build function has run. Handlers hold a reference to
    // this component and read the field only when pressed.
    GameObject* playerInfo = nullptr;
    GameObject* editProfile = nullptr;
    GameObject* settings = nullptr;
    GameObject* change = nullptr;
    GameObject* rate = nullptr;
    GameObject* noCoins = nullptr;
    GameObject* video = nullptr;
    GameObject* shop = nullptr;
    GameObject* friends = nullptr;
    GameObject* invite = nullptr;
    GameObject* configuration = nullptr;
    GameObject* fortuneWheel = nullptr;
};

// A null window is ignored, so a button whose window was not built does nothing.
void Show(GameObject* window) {
    if (window) window->SetActive(true);
}

// A pop-up window that grows in and shrinks out, with its close button.
GameObject& MenuWindow(const std::string& name, GameObject& canvas, SceneArt& art, Vector2 size,
                       const std::string& title) {
    // Closing goes through HideWindow, not SetActive(false), because the window has to shrink
    // before it disappears. Buttons that close such a window themselves should do the same.
    GameObject& window = PopupWindow(name, canvas, art, size);
    window.AddComponent<Animator>();
    window.AddComponent<WindowTransitionController>();
    // Unlike the match set-up windows, a window without a title gets no "Title" child at all, so a
    // search for it finds nothing.
    if (!title.empty())
        AddText(Child("Title", window, {0, size.y / 2 - 60}, {size.x - 140, 60}), title, 38).fontStyle =
            FontStyle::Bold;
    CloseButton(window, art, [&window] { HideWindow(window); });
    return window;
}

// Menu texts shrink to fit: names and amounts vary in length.
Text& FittedLabel(const std::string& name, GameObject& parent, Vector2 position, Vector2 size,
                  const std::string& text, int fontSize) {
    Text& label = Label(name, parent, position, size, text, fontSize);
    label.bestFit = true;
    return label;
}

// The menu's fields hold names and codes: short.
InputField& Field(const std::string& name, GameObject& parent, SceneArt& art, Vector2 position, Vector2 size,
                  const std::string& hint) {
    InputField& field = TextField(name, parent, art, position, size, hint);
    // This is a default for names and codes; a caller can lower it afterwards, as the table number
    // does with 1.
    field.characterLimit = 20;
    return field;
}

// A pill with an icon and a value label ("Text").
Text& Counter(const std::string& name, GameObject& parent, SceneArt& art, Vector2 position,
              const std::string& icon) {
    // Inside the 200 wide pill the icon covers x from -95 to -45 and the value from -45 to 95, so
    // they meet without overlapping. The returned label's parent is the pill, and BuildCoinFx
    // relies on that to find its targets.
    GameObject& pill = Child(name, parent, position, {200, 60});
    AddPanel(pill, art, kPill);
    AddImage(Child("Icon", pill, {-70, 0}, {50, 50}), art, icon);
    Text& value = AddText(Child("Text", pill, {25, 0}, {140, 50}), "0", 28);
    value.color = kGold;
    value.fontStyle = FontStyle::Bold;
    value.bestFit = true;
    return value;
}

// A counter that follows the local balance; blank until its first check rather than a wrong 0.
Text& CoinCounter(const std::string& name, GameObject& parent, SceneArt& art, Vector2 position) {
    Text& value = Counter(name, parent, art, position, "coin");
    value.text = "";
    // The component sits on the label's own object, so each counter updates itself; the top bar
    // and the shop have one each.
    value.gameObject().AddComponent<UpdateCoinsFrameValue>().text = &value;
    return value;
}

// Fills the player's name, avatar and coin label in the menu script and the Gem display in DataUI.
// BuildEditProfile and BuildCoinFx copy these pointers, so they have to run later.
void BuildTopBar(GameObject& canvas, SceneArt& art, InitMenuScript& menu, Windows& windows, DataUI& gems) {
    GameObject& bar = Child("TopBar", canvas, {0, 580}, {720, 120});
    GameObject& avatar = Child("PlayerAvatar", bar, {-290, 0}, {100, 100});
    menu.playerAvatar = &AddImage(avatar, art, "avatar-0");
    avatar.AddComponent<Button>().onClick.AddListener([&windows] {
        // The player info window is built after this bar, so it is looked up at the press. The
        // controller sits on the holder object, and the search is told to include inactive
        // objects.
        windows.playerInfo->GetComponentInChildren<PlayerInfoController>(true)->ShowPlayerInfo(0);
    });
    menu.playerName = &FittedLabel("PlayerName", bar, {-130, 20}, {200, 44}, "", 28);
    menu.playerName->fontStyle = FontStyle::Bold;
    menu.playerName->color = Color::white();
    menu.playerName->alignment = TextAnchor::MiddleLeft;
    menu.coinsText = &CoinCounter("Coins", bar, art, {100, 20});

    // The display component has an object of its own without a picture; the labels it writes to
    // are its neighbours in the bar.
    GemUI& display = Child("GemDisplay", bar, {-130, -30}, {200, 40}).AddComponent<GemUI>();
    display.Gem = kGemsPerDollar;
    display.GemLabel = &Counter("Gems", bar, art, {100, -40}, "gem");
    display.MoneyLabel = &FittedLabel("GemMoney", bar, {-130, -30}, {200, 36}, "", 22);
    display.MoneyLabel->color = Color::white();
    display.MoneyLabel->alignment = TextAnchor::MiddleLeft;
    gems.UI = &display;
    TextButton("SettingsButton", bar, art, {290, 0}, {90, 90}, "SET", [&windows] { Show(windows.settings); });
}

void BuildMenuButtons(GameObject& canvas, SceneArt& art, InitMenuScript& menu, Windows& windows) {
    // The title is a child of the canvas, not of "Menu", so hiding the menu page does not hide it.
    // The script gets it as a separate field for that reason.
    GameObject& title = Child("GameTitle", canvas, {0, 400}, {640, 120});
    Text& titleText = AddText(title, "DICE COURT", 76);
    titleText.color = kGold;
    titleText.fontStyle = FontStyle::Bold;
    menu.gameTitle = &title;

    GameObject& main = Child("Menu", canvas, {0, 0}, {720, 1280});
    menu.menuCanvas = &main;
    // The handlers copy this pointer. It stays valid for them because the script sits on the
    // canvas that holds the buttons.
    InitMenuScript* script = &menu;
    TextButton(
        "QuickGameButton", main, art, {0, 240}, {460, 100}, "QUICK GAME",
        [script] { script->startQuickGame(); }, kGreen);
    // The argument selects the game type: 0 for two players, 1 for four, 2 for a private room. All
    // three buttons open the same set-up screen.
    TextButton("TwoPlayerButton", main, art, {-120, 110}, {220, 100}, "2 PLAYERS",
               [script] { script->ShowGameConfiguration(0); });
    menu.FourPlayerMenuButton = &TextButton("FourPlayerMenuButton", main, art, {120, 110}, {220, 100},
                                            "4 PLAYERS", [script] { script->ShowGameConfiguration(1); });
    TextButton("PrivateRoomButton", main, art, {-120, -20}, {220, 100}, "PRIVATE",
               [script] { script->ShowGameConfiguration(2); });
    TextButton("PlayOfflineButton", main, art, {120, -20}, {220, 100}, "OFFLINE",
               [script] { script->playOffline(); });
    TextButton("FriendsButton", main, art, {-120, -150}, {220, 90}, "FRIENDS",
               [script] { script->showFacebookFriends(); });
    TextButton("ShopButton", main, art, {120, -150}, {220, 90}, "SHOP", [&windows] { Show(windows.shop); });
    TextButton(
        "FortuneWheelButton", main, art, {-300, 240}, {100, 100}, "SPIN",
        [&windows] { Show(windows.fortuneWheel); }, kOrange);
    TextButton(
        "ScreenshotButton", main, art, {300, 110}, {100, 100}, "SHOT", [script] { script->TakeScreenshot(); },
        kOrange);

    GameObject& video = TextButton(
        "VideoRewardButton", main, art, {-240, -290}, {200, 90}, "VIDEO", [&windows] { Show(windows.video); },
        kOrange);
    // The caption moves up by 14 to make room for the reward line, which covers y from -41 to -7
    // on a button that reaches down to -45.
    video.FindChild("Text")->transform().anchoredPosition = {0, 14};
    menu.videoRewardText = &FittedLabel("Reward", video, {0, -24}, {180, 34}, "", 22);
    menu.videoRewardText->color = Color::white();
    GameObject& invite = TextButton("InviteButton", main, art, {0, -290}, {200, 90}, "INVITE", [&windows] {
        // The window is shown before Initialize runs, so the component is already active when it
        // starts to fill its labels. This repeats on every press, which refreshes the figures.
        Show(windows.invite);
        windows.invite->GetComponent<Invite>()->Initialize();
    });
    invite.AddComponent<QiriHide>().IsBlackList = true;
    TextButton("NicknameButton", main, art, {240, -290}, {200, 90}, "NICKNAME",
               [script] { script->showChangeDialog(); });
    menu.FacebookLinkButton = &TextButton("FacebookLinkButton", main, art, {-240, -400}, {200, 80}, "LINK",
                                          [script] { script->LinkToFacebook(); });
    TextButton("SwitchUserButton", main, art, {0, -400}, {200, 80}, "SWITCH USER",
               [script] { script->switchUser(); });
    TextButton(
        "QuitButton", main, art, {240, -400}, {200, 80}, "QUIT", [script] { script->QuitGameButton(); },
        kRed);

    AddPromotionSlot(main, "menu").transform().anchoredPosition = {0, -540};

    const Vector2 sparkles[] = {{-300, 470}, {290, 440}, {-250, 330}, {270, 300}, {-40, 500}};
    for (std::size_t i = 0; i < std::size(sparkles); ++i) {
        GameObject& sparkle = Child("Sparkle" + std::to_string(i), main, sparkles[i], {40, 40});
        Image& image = AddImage(sparkle, art, "disc");
        image.color = kGold;
        // Decoration must not catch presses meant for something beneath it.
        image.raycastTarget = false;
        Animator& animator = sparkle.AddComponent<Animator>();
        // The state is added before MenuEffect, and its name comes from MenuEffect's constant, so
        // both mean the same animation. Twinkle shows nothing new while the animator is not
        // playing.
        animator.AddState(MenuEffect::kState, 1.0f, true);
        sparkle.AddComponent<MenuEffect>();
        Twinkle& twinkle = sparkle.AddComponent<Twinkle>();
        twinkle.animator = &animator;
        twinkle.image = &image;
    }
}

void BuildTables(GameObject& canvas, SceneArt& art, InitMenuScript& menu) {
    // The page has the same size and place as "Menu" and starts hidden; the script holds both
    // objects so that it can swap one for the other.
    GameObject& tables = Child("Tables", canvas, {0, 0}, {720, 1280});
    tables.SetActive(false);
    menu.tablesCanvas = &tables;
    Text& title = FittedLabel("Title", tables, {0, 420}, {600, 80}, "CHOOSE A TABLE", 48);
    title.color = Color::white();
    title.fontStyle = FontStyle::Bold;
    const auto tableButton = [&](const std::string& name, Table table, Vector2 position) -> GameObject& {
        // The entry {2, 500} reads "2 SEATS  500".
        const std::string label = std::to_string(table.seats) + " SEATS  " + std::to_string(table.fee);
        GameObject& button = TextButton(name, tables, art, position, {300, 110}, label, [] {});
        // Its own start makes startGame the button's listener.
        auto& clicked = button.AddComponent<SelectedTabluButtonClicked>();
        // The seat count and fee are set right after the component is added, before its start uses
        // them.
        clicked.tableNumber = table.seats;
        clicked.fee = table.fee;
        return button;
    };
    for (std::size_t i = 0; i < std::size(kTables); ++i) {
        const Table table = kTables[i];
        // The column comes from i % 2 and the row from the whole-number i / 2. Entry 3, {4, 2000},
        // becomes "Table4-2000" at x = 165, y = 250 - 140 = 110. Seats and fee together keep the
        // names unique, and they are part of the object path.
        tableButton("Table" + std::to_string(table.seats) + "-" + std::to_string(table.fee), table,
                    {i % 2 == 0 ? -165.f : 165.f, 250.f - 140.f * float(i / 2)});
    }
    // The three rows above stand at y = 250, 110 and -30, so this button continues the spacing of
    // 140 in the middle. A fourth row in kTables would land on it.
    menu.TheMillButton = &tableButton("TheMillButton", kTheMill, {0, -170});
    InitMenuScript* script = &menu;
    // A table number typed here becomes GameManager.tableNumber (setTableNumber reads the text
    // object "TextTableNumber").
    FittedLabel("TableNumberLabel", tables, {-210, -300}, {180, 60}, "TABLE No.", 28).color = Color::white();
    InputField& number = Field("TableNumber", tables, art, {-10, -300}, {180, 70}, "2 or 4");
    // Overrides the field's usual 20: a table number is a single digit.
    number.characterLimit = 1;
    number.textComponent->gameObject().name = "TextTableNumber";
    TextButton("SetTableNumberButton", tables, art, {190, -300}, {160, 70}, "OK",
               [script] { script->setTableNumber(); });
    TextButton(
        "BackButton", tables, art, {0, -420}, {240, 90}, "BACK",
        [script] { script->backToMenuFromTableSelect(); }, kRed);
}

void BuildPlayerInfo(GameObject& canvas, SceneArt& art, Windows& windows) {
    GameObject& holder = Child("PlayerInfoWindow", canvas, {}, {720, 1280});
    // The controller sits on the outer holder, not in the pop-up, so it stays active while the
    // pop-up is closed. That is also why windows.playerInfo points to the holder and not to the
    // window.
    auto& info = holder.AddComponent<PlayerInfoController>();
    GameObject& window = MenuWindow("Window", holder, art, {600, 760}, "");
    windows.playerInfo = &holder;
    BuildPlayerInfoContents(window, art, info);
    info.addFriendButton =
        &TextButton("AddFriendButton", window, art, {0, -320}, {220, 70}, "ADD FRIEND", [] {});
    // Edit and Add friend share one place at the bottom of the window. The controller gets both,
    // and only one of them should be visible for a given player.
    info.editProfileButton = &TextButton("EditProfileButton", window, art, {0, -320}, {220, 70}, "EDIT",
                                         [&windows] { Show(windows.editProfile); });
}

void BuildEditProfile(GameObject& canvas, SceneArt& art, InitMenuScript& menu, Windows& windows) {
    GameObject& window = MenuWindow("EditProfileWindow", canvas, art, {640, 960}, "EDIT PROFILE");
    windows.editProfile = &window;
    auto& editor = window.AddComponent<EditProfileController>();
    editor.changeName = &Field("NameField", window, art, {0, 310}, {440, 70}, "Your name");
    GameObject& grid = Child("AvatarGrid", window, {0, -40}, {560, 580});
    auto& layout = grid.AddComponent<GridLayoutGroup>();
    layout.cellSize = {100, 100};
    layout.spacing = {12, 12};
    layout.constraint = GridLayoutGroup::Constraint::FixedColumnCount;
    // Five cells of 100 with four gaps of 12 make 548, which fits the grid's width of 560. Five
    // rows take 548 of its height of 580; a sixth would need 660 and stick out.
    layout.constraintCount = 5;
    editor.gridView = &grid;
    // The editor calls this function for each picture it offers, instead of cloning a template
    // object. It captures `art` by reference, so `art` must still exist whenever the grid is
    // filled.
    editor.buttonPrefab = [&art](GameObject& parent, std::shared_ptr<Sprite> picture) -> Button& {
        GameObject& button = Child("Avatar", parent, {}, {100, 100});
        AddPanel(button, art);
        Image& face = AddImage(Child("Picture", button, {}, {86, 86}), art, "avatar-0");
        face.sprite = std::move(picture);
        // The picture lies over the panel and would otherwise catch the press in place of the
        // button.
        face.raycastTarget = false;
        return button.AddComponent<Button>();
    };
    // These copies are taken now, so the top bar must already be built; otherwise the editor would
    // hold null pointers and a saved name or avatar could not appear in the bar.
    editor.PlayerNameMain = menu.playerName;
    editor.PlayerAvatarMain = menu.playerAvatar;
    TextButton(
        "SaveButton", window, art, {0, -400}, {220, 80}, "SAVE", [&editor] { editor.Save(); }, kGreen);
}

void BuildSettings(GameObject& canvas, SceneArt& art, Windows& windows) {
    GameObject& holder = Child("SettingsWindow", canvas, {}, {720, 1280});
    // As with the player info, the controller is on the holder that stays active. Here, however,
    // windows.settings points to the inner window, because the button shows the pop-up directly.
    auto& settings = holder.AddComponent<SettingsWindowController>();
    GameObject& window = MenuWindow("Window", holder, art, {600, 640}, "SETTINGS");
    windows.settings = &window;
    struct Row {
        const char* name;
        const char* label;
        // A pointer to a member lets each table row name the controller field that receives its
        // toggle, so a new setting needs only one more row here.
        Toggle* SettingsWindowController::*toggle;
    };
    const Row rows[] = {
        {"Sounds", "Sounds", &SettingsWindowController::Sounds},
        {"Vibrations", "Vibrations", &SettingsWindowController::Vibrations},
        {"Notifications", "Notifications", &SettingsWindowController::Notifications},
        {"FriendsRequests", "Friend requests", &SettingsWindowController::FriendsRequests},
        {"PrivateRoomRequests", "Private-room invitations", &SettingsWindowController::PrivateRoomRequests}};
    // The rows run down in steps of 90: y = 150, 60, -30, -120 and -210. The last box ends at
    // -245, inside a window that reaches down to -320, so one more row at -300 would not fit.
    float y = 150;
    for (const Row& row : rows) {
        FittedLabel(std::string(row.name) + "Label", window, {-80, y}, {340, 50}, row.label, 26).alignment =
            TextAnchor::MiddleLeft;
        GameObject& box = Child(row.name, window, {200, y}, {70, 70});
        AddPanel(box, art, Color::FromBytes(220, 214, 236));
        GameObject& check = Child("Checkmark", box, {}, {46, 46});
        AddImage(check, art, "disc").color = kGreen;
        Toggle& toggle = box.AddComponent<Toggle>();
        toggle.graphic = &check;
        // Writes the toggle into the field that the row names, for example settings.Sounds for the
        // first row.
        settings.*row.toggle = &toggle;
        y -= 90;
    }
}

void BuildChangeDialog(GameObject& canvas, SceneArt& art, InitMenuScript& menu) {
    GameObject& window = MenuWindow("ChangeDialog", canvas, art, {600, 440}, "NICKNAME");
    menu.changeDialog = &window;
    menu.inputNewName = &Field("InputNewName", window, art, {0, 40}, {460, 70}, "New nickname");
    GameObject& tooShort = Child("TooShortText", window, {0, -40}, {460, 40});
    AddText(tooShort, "The nickname is too short", 24).color = kRed;
    // The warning starts hidden; the script holds it so that it can show it when a name is
    // refused.
    tooShort.SetActive(false);
    menu.tooShortText = &tooShort;
    InitMenuScript* script = &menu;
    TextButton(
        "ConfirmButton", window, art, {0, -140}, {220, 80}, "OK", [script] { script->changeUserName(); },
        kGreen);
}

void BuildRateWindow(GameObject& canvas, SceneArt& art, InitMenuScript& menu) {
    GameObject& window = MenuWindow("RateWindow", canvas, art, {600, 420}, "ENJOYING THE GAME?");
    menu.rateWindow = &window;
    FittedLabel("Text", window, {0, 40}, {520, 90}, "Rate us in the store: it helps a lot!", 28);
    InitMenuScript* script = &menu;
    TextButton(
        "RateButton", window, art, {-130, -120}, {220, 80}, "RATE", [script] { script->QuitApp(); }, kGreen);
    TextButton("LaterButton", window, art, {130, -120}, {220, 80}, "LATER",
               [&window] { HideWindow(window); });
}

void BuildCoinWindows(GameObject& canvas, SceneArt& art, InitMenuScript& menu, Windows& windows) {
    GameObject& noCoins = MenuWindow("NotEnoughCoinsDialog", canvas, art, {600, 420}, "NOT ENOUGH COINS");
    // The dialog is stored for the menu script as well, which needs it without going through the
    // buttons' Windows component.
    menu.dialog = &noCoins;
    windows.noCoins = &noCoins;
    FittedLabel("Text", noCoins, {0, 40}, {520, 90}, "Watch a video or pick a smaller table.", 28);
    // The video window is created only below; the handler reads windows.video at the press, so the
    // order does not matter. The dialog itself stays open behind it.
    TextButton(
        "VideoButton", noCoins, art, {0, -120}, {260, 80}, "GET COINS", [&windows] { Show(windows.video); },
        kOrange);

    GameObject& video = MenuWindow("VideoRewardWindow", canvas, art, {600, 460}, "FREE COINS");
    windows.video = &video;
    // This text and the gift amount start empty because the script supplies them.
    menu.rewardDialogText = &FittedLabel("RewardDialogText", video, {0, 70}, {520, 60}, "", 30);
    GameObject& gift = Child("Gift", video, {0, -20}, {220, 80});
    AddImage(Child("Coin", gift, {-60, 0}, {64, 64}), art, "coin");
    menu.rewardGiftText = &FittedLabel("RewardGiftText", gift, {40, 0}, {140, 60}, "", 34);
    InitMenuScript* script = &menu;
    TextButton(
        "WatchButton", video, art, {0, -140}, {240, 80}, "WATCH", [script] { script->ShowRewardedAd(); },
        kGreen);

    GameObject& shop = MenuWindow("ShopWindow", canvas, art, {640, 820}, "SHOP");
    shop.GetComponent<WindowTransitionController>()->ShowBanner = true; // the banner sits below the shop
    windows.shop = &shop;
    menu.coinsTextShop = &CoinCounter("ShopCoins", shop, art, {0, 290});
    auto& tabs = shop.AddComponent<ChangeStoreTabsColor>();
    const char* names[] = {"COINS", "CHATS", "EMOJI"};
    // The panels are remembered because their contents are added after the loop, each by different
    // code.
    GameObject* panels[3] = {};
    for (int i = 0; i < 3; ++i) {
        GameObject& holder = Child("Tab" + std::to_string(i), shop, {0, 0}, {640, 820});
        // `i` is captured by value, since the loop variable is gone by the time of a press. `tabs`
        // is a component of the shop window and may be captured by reference.
        GameObject& tab = TextButton("Button", holder, art, {-200.f + 200.f * float(i), 190}, {180, 70},
                                     names[i], [&tabs, i] { tabs.SetSelectectedTab(i); });
        // The position in this list must equal the index the button passes, so the order of the
        // pushes matters.
        tabs.tabs.push_back(tab.GetComponent<Image>());
        // All three panels lie at the same place, so only the selected tab's panel can be seen at
        // a time.
        GameObject& panel = Child("Panel", holder, {0, -120}, {600, 560});
        AddPanel(panel, art, Color::FromBytes(236, 232, 246));
        panels[i] = &panel;
    }
    FittedLabel("Text", *panels[0], {0, 0}, {500, 120}, "Watch a video for 250 free coins.", 28);
    // Index 1 is CHATS and index 2 is EMOJI; a change in the order of the names must be followed
    // here.
    BuildShopLists(*panels[1], *panels[2], art);
}

void BuildFortuneWheel(GameObject& canvas, SceneArt& art, Windows& windows) {
    GameObject& window = MenuWindow("FortuneWheelWindow", canvas, art, {640, 900}, "");
    windows.fortuneWheel = &window;
    BuildFortuneWheelContents(window, art);
}

GameObject& FlyingItem(const std::string& name, GameObject& parent, SceneArt& art, const std::string& icon) {
    GameObject& item = Child(name, parent, {}, {56, 56});
    // Items fly across buttons and windows, so they must let presses through.
    AddImage(item, art, icon).raycastTarget = false;
    return item;
}

// Coins and Gems won fly to the top bar's counters, over every window.
void BuildCoinFx(GameObject& canvas, SceneArt& art, InitMenuScript& menu, const DataUI& gems) {
    GameObject& holder = Child(Fx::kElementName, canvas, {}, {720, 1280});
    // The holder is inactive while the component is added and its fields are set, so that Fx wakes
    // only at the end, with targets and factories in place.
    holder.SetActive(false);
    auto& fx = holder.AddComponent<Fx>();
    // The target is the whole pill, the parent of the value label, not the label itself. Without a
    // coin counter the target is null; the Gem target follows the same rule.
    fx.CoinTarget = menu.coinsText ? menu.coinsText->gameObject().parent() : nullptr;
    // The effect calls these factories for each item it needs. They keep a reference to `art`,
    // which therefore has to outlive the scene.
    fx.CoinItem = [&art](GameObject& parent) -> GameObject& {
        return FlyingItem("Coin", parent, art, "coin");
    };
    fx.GemTarget = gems.UI && gems.UI->GemLabel ? gems.UI->GemLabel->gameObject().parent() : nullptr;
    fx.GemItem = [&art](GameObject& parent) -> GameObject& { return FlyingItem("Gem", parent, art, "gem"); };
    holder.SetActive(true);
}

void BuildFriends(GameObject& canvas, SceneArt& art, InitMenuScript& menu) {
    GameObject& window = MenuWindow("FriendsWindow", canvas, art, {600, 700}, "FRIENDS");
    menu.fbFriendsMenu = &window;
    // The list also gets the canvas, and the invitation dialog is built on the canvas itself, so
    // the dialog does not depend on the friends window being open.
    BuildFriendsList(window, canvas, art);
    BuildInvitationDialog(canvas, art);
}

void BuildInvite(GameObject& canvas, SceneArt& art, Windows& windows, DataUI& gems) {
    GameObject& window = MenuWindow("InviteWindow", canvas, art, {640, 1000}, "INVITE FRIENDS");
    windows.invite = &window;
    auto& invite = window.AddComponent<Invite>();
    invite.UI = &gems;
    // Fx is looked up at the moment of the gain, because it is built after this window and may be
    // absent. The number of items does not follow the amount: 1 Gem and 500 Gems both send seven,
    // while 0 sends none.
    invite.gemsEarned = [](int gems) {
        if (Fx* fx = Fx::Instance(); fx && gems > 0) fx->FxGem(kFlyingItems);
    };
    FittedLabel("RewardText", window, {0, 360}, {560, 50}, "", 28)
        .gameObject()
        .AddComponent<InviteRewardTextScript>();
    invite.invitePs = &FittedLabel("InvitePs", window, {0, 300}, {560, 50}, "", 24);
    FittedLabel("CodeLabel", window, {-180, 220}, {200, 44}, "Your code", 24);
    invite.inviteCode = &FittedLabel("InviteCode", window, {60, 220}, {260, 50}, "", 32);
    invite.inviteCode->fontStyle = FontStyle::Bold;
    FittedLabel("LinkLabel", window, {-180, 150}, {200, 44}, "Your link", 24);
    invite.inviteUrl = &FittedLabel("InviteUrl", window, {60, 150}, {300, 44}, "", 20);
    FittedLabel("CountLabel", window, {-180, 80}, {200, 44}, "Invited", 24);
    invite.count = &FittedLabel("Count", window, {60, 80}, {260, 44}, "0", 28);
    FittedLabel("RewardLabel", window, {-180, 20}, {200, 44}, "Gems earned", 24);
    invite.reward = &FittedLabel("Reward", window, {60, 20}, {260, 44}, "0", 28);

    GameObject& copyCode =
        TextButton("CopyCodeButton", window, art, {-200, -70}, {180, 70}, "COPY CODE", [] {});
    // The copy button needs the label's object as its target, so the code and link labels have to
    // be made before the buttons.
    copyCode.AddComponent<CopyText>().Tatget = &invite.inviteCode->gameObject();
    GameObject& copyLink = TextButton("CopyLinkButton", window, art, {0, -70}, {180, 70}, "COPY LINK", [] {});
    copyLink.AddComponent<CopyText>().Tatget = &invite.inviteUrl->gameObject();
    GameObject& share = TextButton(
        "ShareButton", window, art, {200, -70}, {180, 70}, "SHARE", [] {}, kGreen);
    auto& shareButton = share.AddComponent<ShareButton>();
    shareButton.Code = invite.inviteCode;
    shareButton.Link = invite.inviteUrl;

    // Everything for redeeming a friend's code sits under this one object, so the Invite component
    // can switch the whole section through a single field.
    GameObject& receive = Child("Receive", window, {0, -280}, {580, 300});
    AddPanel(receive, art, Color::FromBytes(236, 232, 246));
    invite.Receive = &receive;
    invite.fillPs = &FittedLabel("FillPs", receive, {0, 100}, {520, 50}, "", 24);
    invite.inputField = &Field("InputField", receive, art, {0, 20}, {400, 70}, "A friend's code");
    Invite* screen = &invite;
    TextButton(
        "RedeemButton", receive, art, {0, -90}, {220, 70}, "REDEEM", [screen] { screen->GetReceive(); },
        kGreen);
}

// The toast and the dialog holder survive scene loads: made by the first menu only.
void EnsureDialogGui(SceneArt& art) {
    if (DialogGUIController::instance()) return;
    GameObject& root = GameObject::Create("DialogGUI");
    // The menu's canvas sets no order of its own, so 10 keeps messages above it and its windows.
    root.AddComponent<Canvas>().sortingOrder = 10;
    root.transform().sizeDelta = {720, 1280};
    root.AddComponent<DialogGUIController>();
    GameObject& toastObject = Child("Toast", root, {0, -420}, {560, 90});
    // The toast covers y from -465 to -375 and so lies over the "SWITCH USER" button, for example;
    // without this it would block presses there while it is shown.
    AddPanel(toastObject, art, Color{0, 0, 0, 0.8f}).raycastTarget = false;
    auto& toast = toastObject.AddComponent<Toast>();
    toast.text = &AddLabel(toastObject, "", 26);
    toast.text->color = Color::white();
    toastObject.SetActive(false);
    // The manager sits on the root, which stays active, because the toast's own object is inactive
    // between messages.
    root.AddComponent<ToastManager>().toast = &toast;
}

// The set-up and matchmaking screens take the places of the menu's game configuration and
// matchmaking panel; with a relay connection the quick game and the tables start matchmaking.
void WireMatchSetupScreens(World& world, const MatchSetupScreens& screens, InitMenuScript& menu) {
    menu.GameConfigurationScreen = screens.gameConfiguration;
    menu.MatchPlayersCanvas = screens.matchPlayersCanvas;
    menu.matchPlayer = screens.matchmaking;
    menu.backButtonMatchPlayers = screens.backButton;
    // Without a connection the hook is not set here, and the quick game and tables do not go
    // through matchmaking by way of this function. The hook belongs to the world, not to the
    // scene, so the function captures nothing from the scene that could be gone when it is called.
    if (GameObject::Find(RelayConnection::kElementName))
        world.singleton<OnlineMatchmaking>().startRandomGame = [] {
            MatchmakingManager::Instance().JoinRoomAndStartGame();
        };
}

void EnsureRandomName() {
    // The object from an earlier menu is kept, so returning to the menu does not create a second
    // one.
    if (RandomName::Instance()) return;
    // The name resource is set before the component wakes and reads it.
    GameObject& holder = GameObject::Create("RandomName");
    holder.SetActive(false);
    holder.AddComponent<RandomName>().nameListFile = std::string(ComputerNamesText());
    // Activating the holder is what lets the component wake, now with its list set.
    holder.SetActive(true);
}

} // namespace

void BuildMenuScene(World& world, SceneArt& art) {
    // The shared objects come first, since they do not depend on the canvas. The latter two return
    // at once when an earlier menu has already made them.
    EnsureImageTables(art);
    EnsureRandomName();
    EnsureDialogGui(art);
    GameObject& canvas = GameObject::Create("Canvas");
    canvas.AddComponent<Canvas>();
    canvas.transform().sizeDelta = {720, 1280};
    // The background fills the screen and only decorates, so it takes no presses.
    AddImage(Child("Background", canvas, {}, {720, 1280}), art, "background").raycastTarget = false;
    canvas.AddComponent<QuitOnEscapeOrBack>();

    // The menu's components are wired before they start: fields first, then the windows.
    auto& menu = canvas.AddComponent<InitMenuScript>();
    auto& gems = canvas.AddComponent<DataUI>();
    gems.GemName = kGemName;
    // Windows must exist before the first button is built, because the handlers capture a
    // reference to it; its fields may still be null then.
    auto& windows = canvas.AddComponent<Windows>();
    BuildMenuButtons(canvas, art, menu, windows);
    BuildTopBar(canvas, art, menu, windows, gems);
    BuildTables(canvas, art, menu);
    BuildPlayerInfo(canvas, art, windows);
    BuildEditProfile(canvas, art, menu, windows);
    BuildSettings(canvas, art, windows);
    BuildChangeDialog(canvas, art, menu);
    BuildRateWindow(canvas, art, menu);
    BuildCoinWindows(canvas, art, menu, windows);
    BuildFortuneWheel(canvas, art, windows);
    // Needs menu.menuCanvas, which BuildMenuButtons has set; it is dereferenced here without a
    // check.
    BuildGiftButton(*menu.menuCanvas, canvas, art);
    BuildFriends(canvas, art, menu);
    BuildInvite(canvas, art, windows, gems);
    WireMatchSetupScreens(world, BuildMatchSetupScreens(canvas, art), menu);
    // This comes last so that the flying items are drawn over the windows, and because it reads
    // the counters that BuildTopBar made. A new window belongs above this line.
    BuildCoinFx(canvas, art, menu, gems);
}

void RegisterMenuScene(World& world, SceneArt& art) {
    // The scene manager keeps this function and runs it for each load of the scene. It holds `art`
    // by reference, so `art` must live as long as the registration; the world is passed in at each
    // call.
    world.scenes().Register("MenuScene", [&art](World& w) { BuildMenuScene(w, art); });
}

} // namespace dc
