/*
 * Builds the game set-up window, the room-code dialog with its failure window, and the matchmaking
 * screen as object trees under one canvas, and connects their controllers to the labels, buttons
 * and toggles they work on. The set-up window comes first, because the code dialog keeps a pointer
 * to it and adds a listener to its "JOIN WITH CODE" button. The matchmaking screen has no direct
 * link to either; the play button only calls the set-up controller. Handlers capture objects and
 * controllers by reference, so these must live as long as the buttons do. The caller receives
 * plain pointers to the main objects for its own wiring.
 */
#include "app/scenes/MatchSetupScreens.h"

#include "app/scenes/SceneArt.h"
#include "app/scenes/SceneParts.h"
#include "engine/core/Animator.h"
#include "engine/core/GameObject.h"
#include "engine/ui/Audio.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/InputField.h"
#include "engine/ui/Text.h"
#include "engine/ui/Toggle.h"
#include "match/GameManager.h"
#include "online/ControlAvatars.h"
#include "online/EnterPrivateCodeDialogController.h"
#include "online/GameConfigrationController.h"
#include "online/SetMyData.h"

#include <array>
#include <string>

namespace dc {

using namespace scene;

namespace {

const Color kGreen = Color::FromBytes(46, 160, 90);
const Color kRed = Color::FromBytes(206, 60, 70);
const Color kGold = Color::FromBytes(255, 214, 64);
const Color kVeil = Color{0.05f, 0.02f, 0.12f, 0.92f};

// The title sits 60 below the top edge and leaves 70 free on each side: a 620 × 780 window gets a
// 480 wide title at y = 330. The label is made even for an empty title, because the set-up screen
// looks it up by name. Closing only deactivates the window, so its objects and wiring stay for the
// next opening.
GameObject& Window(const std::string& name, GameObject& canvas, SceneArt& art, Vector2 size,
                   const std::string& title) {
    GameObject& window = PopupWindow(name, canvas, art, size);
    Label("Title", window, {0, size.y / 2 - 60}, {size.x - 140, 60}, title, 38).fontStyle = FontStyle::Bold;
    CloseButton(window, art, [&window] { window.SetActive(false); });
    return window;
}

// The set-up screen: three mode toggles, the stake between minus and plus, the start, and for
// private games the way to the code dialog.
GameConfigrationController& BuildGameConfiguration(GameObject& canvas, SceneArt& art) {
    GameObject& window = Window("GameConfiguration", canvas, art, {620, 780}, "");
    auto& setup = window.AddComponent<GameConfigrationController>();
    setup.TitleText = window.FindChild("Title")->GetComponent<Text>();
    // This is a second listener next to the one from Window, so a press on Close also tells the
    // controller that the screen is being left.
    window.FindChild("Close")->GetComponent<Button>()->onClick.AddListener(
        [&setup] { setup.HideThisScreen(); });

    Label("ModeLabel", window, {0, 240}, {520, 40}, "GAME MODE", 24);
    const std::array<const char*, 3> modeNames = {"Classic", "Quick", "Master"};
    for (int i = 0; i < 3; ++i) {
        // The boxes stand at x = -190, 0 and 190; at 170 wide they leave gaps of 20. The mode name
        // is also the object's name, so a changed caption changes the object path.
        GameObject& box = Child(modeNames[i], window, {-190.0f + 190.0f * i, 160}, {170, 90});
        AddPanel(box, art, Color::FromBytes(220, 214, 236));
        GameObject& check = Child("Checkmark", box, {-55, 0}, {34, 34});
        AddImage(check, art, "disc").color = kGreen;
        Label("Text", box, {20, 0}, {120, 60}, modeNames[i], 26);
        Toggle& toggle = box.AddComponent<Toggle>();
        toggle.graphic = &check;
        // The index ties the box to its mode: 0 is Classic, 1 Quick, 2 Master. Reordering the
        // names would move the captions without moving the modes.
        setup.Toggles[i] = &toggle;
    }

    Label("StakeLabel", window, {0, 60}, {520, 40}, "STAKE", 24);
    GameObject& stake = Child("Stake", window, {0, -10}, {520, 100});
    AddImage(Child("Coin", stake, {-90, 0}, {50, 50}), art, "coin");
    setup.bidText = &Label("Value", stake, {20, 0}, {180, 70}, "500", 40);
    setup.bidText->fontStyle = FontStyle::Bold;
    // The controller keeps both buttons as well as receiving their presses, since it disables
    // minus at the lowest stake and plus at the highest.
    setup.MinusButton = TextButton("MinusButton", stake, art, {-210, 0}, {90, 90}, "-", [&setup] {
                            setup.DecreaseBid();
                        }).GetComponent<Button>();
    setup.PlusButton = TextButton("PlusButton", stake, art, {210, 0}, {90, 90}, "+", [&setup] {
                           setup.IncreaseBid();
                       }).GetComponent<Button>();

    TextButton(
        "PlayButton", window, art, {0, -150}, {300, 100}, "PLAY",
        [&setup] {
            // The type is read at the press, not at build time, because one window serves all game
            // types. A private game is marked as a created room before startGame runs.
            if (GameManager::Instance().type == MyGameType::Private) setup.setCreatedProvateRoom();
            setup.startGame();
        },
        kGreen);
    // The handler is empty because the code dialog does not exist yet; BuildCodeDialog adds the
    // real listener. The button starts hidden, as only private games use it.
    setup.privateRoomJoin =
        &TextButton("JoinByCodeButton", window, art, {0, -275}, {300, 90}, "JOIN WITH CODE", [] {});
    setup.privateRoomJoin->SetActive(false);
    return setup;
}

// The code dialog over the set-up screen, and its "no such room" window.
void BuildCodeDialog(GameObject& canvas, SceneArt& art, GameConfigrationController& setup) {
    GameObject& window = Window("PrivateCodeDialog", canvas, art, {600, 480}, "ROOM CODE");
    GameObject& failed = Window("JoinFailedDialog", canvas, art, {560, 340}, "NO ROOM");
    Label("Message", failed, {0, 10}, {480, 90}, "No room has this code.", 28);
    TextButton("OkButton", failed, art, {0, -100}, {200, 80}, "OK", [&failed] { failed.SetActive(false); });

    GameObject& fieldObject = Child("CodeField", window, {0, 60}, {400, 80});
    AddPanel(fieldObject, art, Color::FromBytes(236, 232, 246));
    InputField& field = fieldObject.AddComponent<InputField>();
    field.textComponent = &AddLabel(fieldObject, "", 36);
    // The limit stops typing at the code's full length. The "8 digits" texts below are plain
    // strings, so they must be edited by hand if kCodeLength changes.
    field.characterLimit = EnterPrivateCodeDialogController::kCodeLength;
    GameObject& placeholder = Child("Placeholder", fieldObject, {}, {380, 70});
    AddText(placeholder, "8 digits", 28).color = Color::FromBytes(140, 132, 160);
    field.placeholder = &placeholder;
    GameObject& hint = Child("Hint", window, {0, -20}, {480, 40});
    AddText(hint, "A room code has 8 digits", 24).color = kRed;

    // The button is made with an empty handler because the controller that answers it is added
    // only afterwards and needs the button itself as a field.
    GameObject& join = TextButton(
        "JoinButton", window, art, {0, -130}, {240, 90}, "JOIN", [] {}, kGreen);
    auto& dialog = window.AddComponent<EnterPrivateCodeDialogController>();
    // The controller takes the same field twice, as object and as component, and likewise the join
    // button.
    dialog.inputField = &fieldObject;
    dialog.field = &field;
    dialog.confirmationText = &hint;
    dialog.joinButton = &join;
    dialog.join = join.GetComponent<Button>();
    dialog.GameConfiguration = &setup.gameObject();
    dialog.failedDialog = &failed;
    dialog.join->onClick.AddListener([&dialog] { dialog.JoinByRoomID(); });
    // Each edit goes to the controller, which enables the join button and hides the hint once the
    // code is complete: "1234567" is refused, "12345678" accepted.
    field.onValueChanged.AddListener([&dialog](const std::string& text) { dialog.onValueChanged(text); });
    setup.privateRoomJoin->GetComponent<Button>()->onClick.AddListener([&window] { window.SetActive(true); });
}

// One opponent slot: the searching ring, the avatar with its name, the invite button.
void BuildSlot(int slot, GameObject& parent, SceneArt& art, ControlAvatars& slots) {
    // Slots 0, 1 and 2 stand at x = -220, 0 and 220. With a width of 200 that leaves gaps of 20.
    GameObject& place =
        Child("Slot" + std::to_string(slot), parent, {-220.0f + 220.0f * slot, 0}, {200, 260});
    GameObject& progress = Child("ProgressBar", place, {0, 30}, {150, 150});
    AddImage(progress, art, "ring").color = kGold;
    // Inside the ring, so that a joined player's avatar covers it and its name stands alone.
    Label("Text", progress, {}, {140, 40}, "Searching...", 20).color = Color::white();
    // It shares the ring's centre and is larger, 170 against 150, so it hides the ring completely.
    // It stays inactive until the slot is taken.
    GameObject& avatar = Child("Avatar", place, {0, 30}, {170, 170});
    AddPanel(avatar, art);
    GameObject& picture = Child("Picture", avatar, {}, {150, 150});
    AddImage(picture, art, "avatar-0");
    Label("Name", avatar, {0, -110}, {210, 40}, "", 24).color = Color::white();
    avatar.SetActive(false);
    GameObject& invite = TextButton("InviteButton", place, art, {0, -120}, {170, 60}, "INVITE",
                                    [&slots] { slots.ShareCode(); });
    invite.SetActive(false);
    // The four arrays are parallel: one index must mean the same seat in each of them.
    slots.OppoProgressBar[slot] = &progress;
    slots.OppoAvatar[slot] = &avatar;
    slots.OppoAvatarImage[slot] = &picture;
    slots.InviteToJoinButtons[slot] = &invite;
}

// The matchmaking screen: the local player, three opponent slots, the room code with its share
// button, the private start, cancel and back, and the join-failure window.
MatchSetupScreens BuildMatchmaking(GameObject& canvas, SceneArt& art) {
    GameObject& holder = Child("Matchmaking", canvas, {}, {720, 1280});
    // Both controllers and the two sounds sit on the holder, while only its child screen is shown
    // and hidden. They therefore stay active while the screen is closed.
    auto& me = holder.AddComponent<SetMyData>();
    auto& slots = holder.AddComponent<ControlAvatars>();
    slots.playerJoin = &Child("PlayerJoinSound", holder).AddComponent<AudioSource>();
    slots.playerLeft = &Child("PlayerLeftSound", holder).AddComponent<AudioSource>();

    GameObject& screen = Child("MatchPlayers", holder, {}, {720, 1280});
    AddImage(screen, art, "white").color = kVeil;
    slots.matchPlayersCanvas = &screen;
    me.matchCanvas = &screen;
    me.controlAvatars = &holder;
    Text& title = Label("Title", screen, {0, 540}, {640, 70}, "FINDING PLAYERS", 44);
    title.color = kGold;
    title.fontStyle = FontStyle::Bold;

    GameObject& mine = Child("MyAvatar", screen, {0, 330}, {200, 200});
    AddPanel(mine, art);
    me.avatar = &Child("Avatar", mine, {}, {180, 180});
    AddImage(*me.avatar, art, "avatar-0");
    me.name = &Child("Name", mine, {0, -130}, {400, 50});
    AddText(*me.name, "", 32).color = Color::white();

    GameObject& slotRow = Child("Slots", screen, {0, -10}, {720, 280});
    for (int slot = 0; slot < ControlAvatars::kSlots; ++slot)
        BuildSlot(slot, slotRow, art, slots);

    GameObject& code = Child("RoomCode", screen, {0, -230}, {600, 110});
    AddPanel(code, art, Color::FromBytes(236, 232, 246));
    Label("Label", code, {-160, 20}, {240, 40}, "ROOM CODE", 22);
    slots.RoomIDText = &Child("Code", code, {-160, -20}, {260, 50});
    // The placeholder text doubles as the sign that no code has arrived yet, so it has to come
    // from the controller's constant.
    AddText(*slots.RoomIDText, ControlAvatars::kFetching, 34).fontStyle = FontStyle::Bold;
    TextButton("ShareButton", code, art, {180, 0}, {180, 80}, "SHARE", [&slots] { slots.ShareCode(); });
    code.SetActive(false);
    slots.RoomIDObject = &code;

    slots.startButtonPrivate = &TextButton(
        "StartButton", screen, art, {0, -370}, {300, 100}, "START", [&slots] { slots.StartGamePrivate(); },
        kGreen);
    slots.CancelButton = &TextButton(
        "CancelButton", screen, art, {0, -490}, {260, 90}, "CANCEL", [&slots] { slots.cancelMatching(); },
        kRed);
    // Back occupies exactly the same rectangle as Cancel. Only one of them should be active at a
    // time, or one would cover the other.
    me.backButton = &TextButton(
        "BackButton", screen, art, {0, -490}, {260, 90}, "BACK",
        [&slots] {
            // The waiting is cancelled first and the screen hidden at once, without waiting for
            // the relay to confirm that the room was left.
            slots.CancelWaitingForPlayer();
            slots.matchPlayersCanvas->SetActive(false);
        },
        kRed);

    GameObject& longWait = Child("LongTimeMessage", screen, {0, 170}, {600, 60});
    AddText(longWait, "Finding players takes longer than usual...", 24).color = Color::white();
    longWait.SetActive(false);
    slots.longTimeMessage = &longWait;
    GameObject& bubble = Child("MessageBubble", screen, {200, 430}, {260, 80});
    AddImage(bubble, art, "bubble");
    bubble.AddComponent<Animator>();
    bubble.SetActive(false);
    slots.messageBubble = &bubble;

    // The window is a child of the matchmaking screen, so it is visible only while that screen is
    // active. Its OK closes both and returns the player to what lies beneath.
    GameObject& failed = Window("FailedToJoinRoom", screen, art, {560, 360}, "CAN'T JOIN");
    Label("Message", failed, {0, 10}, {480, 100}, "", 28);
    TextButton("OkButton", failed, art, {0, -110}, {200, 80}, "OK", [&failed, &screen] {
        failed.SetActive(false);
        screen.SetActive(false);
    });
    slots.FailedToJoinRoomWindow = &failed;
    screen.SetActive(false);

    // gameConfiguration stays null here; BuildMatchSetupScreens fills it in, since this function
    // never sees the set-up window.
    MatchSetupScreens screens;
    screens.matchmaking = &holder;
    screens.matchPlayersCanvas = &screen;
    screens.backButton = me.backButton;
    return screens;
}

} // namespace

MatchSetupScreens BuildMatchSetupScreens(GameObject& canvas, SceneArt& art) {
    GameConfigrationController& setup = BuildGameConfiguration(canvas, art);
    BuildCodeDialog(canvas, art, setup);
    MatchSetupScreens screens = BuildMatchmaking(canvas, art);
    screens.gameConfiguration = &setup.gameObject();
    return screens;
}

} // namespace dc
