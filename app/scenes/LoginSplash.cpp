/*
 * Builds the login scene and wires its widgets to the two account managers. The managers are
 * created first, because the button handlers capture them by reference; the builders then hand the
 * input fields and message lines they create to the managers. In the account dialogs
 * `PlayFabManager` carries out the requests while `FacebookManager` opens and closes the dialogs,
 * so the two share many widgets. The connection windows outlive the scene and are built only when
 * `GameManager` does not know them yet. `StartScriptController` comes last and receives the splash
 * and the coin texts.
 */
#include "app/scenes/LoginSplash.h"

#include "account/ConnectionLostController.h"
#include "account/FacebookManager.h"
#include "account/PlayFabManager.h"
#include "account/StartScriptController.h"
#include "app/scenes/GameScene.h"
#include "app/scenes/SceneArt.h"
#include "app/scenes/SceneParts.h"
#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/InputField.h"
#include "engine/ui/Text.h"
#include "match/GameManager.h"

namespace dc {

namespace {

using namespace scene;

// Shared by the four login dialogs, whose builders place their rows by hand for this size.
// Changing it means checking each row again.
constexpr Vector2 kDialogSize{620, 900};
const Color kWarning = Color::FromBytes(226, 64, 72);
const Color kGrey = Color::FromBytes(120, 112, 140);

// The login dialogs' fields: one size, passwords hidden.
InputField& Field(const std::string& name, GameObject& parent, SceneArt& art, Vector2 position,
                  const std::string& placeholder, bool password = false) {
    // Returns a reference to the field itself, so that callers can store its address in both
    // managers.
    InputField& field = TextField(name, parent, art, position, {480, 64}, placeholder);
    field.isPassword = password;
    return field;
}

constexpr Vector2 kWideButton{480, 96};

// The sorting order decides which canvas covers which. This scene uses 0 for the main canvas, 80
// for the social login, 89 for the reconnect window and 90 for the lost connection. Child
// positions in this code are laid out for 720 by 1280.
GameObject& NewCanvas(const std::string& name, int sortingOrder) {
    GameObject& canvas = GameObject::Create(name);
    canvas.AddComponent<Canvas>().sortingOrder = sortingOrder;
    canvas.transform().sizeDelta = {720, 1280};
    return canvas;
}

// A hidden message line of a dialog (the invalid-input and information texts).
Text& Message(const std::string& name, GameObject& dialog, Vector2 position, Color colour = kWarning) {
    // The line starts empty and inactive, so whoever reports something must switch the object on
    // as well as set a text, unless the builder has already set one.
    Text& message = Label(name, dialog, position, {560, 60}, "", 24);
    message.color = colour;
    message.bestFit = true;
    message.gameObject().SetActive(false);
    return message;
}

// The title, the dice and the pawns of the splash: the match screen's pictures.
void BuildSplash(GameObject& splash, SceneArt& art) {
    Text& title = Label("Title", splash, {0, 360}, {640, 140}, "DICE COURT", 88);
    title.fontStyle = FontStyle::Bold;
    title.color = Color::white();
    Label("Subtitle", splash, {0, 270}, {640, 60}, "Ludo for everyone", 32).color = Color::white();
    GameObject& board = Child("Board", splash, {0, -20}, {420, 420});
    AddImage(board, art, "board");
    for (int face = 1; face <= 6; ++face) {
        // Centres six dice in a row: face 1 lands at (1 - 3.5) * 96 = -240 and face 6 at 240. With
        // dice 80 wide, a step of 96 leaves a gap of 16.
        GameObject& dice =
            Child("Dice" + std::to_string(face), splash, {float(face - 3.5f) * 96, -310}, {80, 80});
        AddImage(dice, art, "dice-" + std::to_string(face));
    }
    Text& loading = Label("LoadingText", splash, {0, -460}, {600, 60}, "Loading...", 32);
    loading.color = Color::white();
}

// Carries the login canvas widgets that are wired up later, in `BuildLoginSplash`. The pointers do
// not own anything; the scene does.
struct LoginButtons {
    GameObject* social = nullptr;
    GameObject* guest = nullptr;
    Text* socialCoins = nullptr;
    Text* guestCoins = nullptr;
};

// A login entry with its coin offer to the right.
GameObject& EntryButton(const std::string& name, GameObject& parent, SceneArt& art, float y,
                        const std::string& label, std::function<void()> onClick, Text** coins) {
    // `coins` is an output: when given, the button gets a coin offer and the pointer receives its
    // amount text, which stays empty here. Pass null for an entry without an offer, as the e-mail
    // login does.
    GameObject& button = TextButton(name, parent, art, {0, y}, kWideButton, label, std::move(onClick));
    if (coins) {
        // Fetch the caption before the offer is added. Until then it is the button's only text, so
        // the search cannot return the amount by mistake.
        Text& caption = *button.GetComponentInChildren<Text>();
        caption.transform().anchoredPosition = {-60, 0};
        caption.transform().sizeDelta = {320, 80};
        // The button is 480 wide, so its right edge is at 240. The offer is 150 wide around 160
        // and ends at 235, just inside.
        GameObject& offer = Child("Offer", button, {160, 0}, {150, 60});
        AddImage(Child("Coin", offer, {-50, 0}, {44, 44}), art, "coin");
        Text& amount = Label("Coins", offer, {20, 0}, {96, 44}, "", 24);
        amount.bestFit = true;
        amount.color = Color::white();
        amount.fontStyle = FontStyle::Bold;
        amount.alignment = TextAnchor::MiddleLeft;
        *coins = &amount;
    }
    return button;
}

// The handlers keep a reference to `facebook`, so the manager must live as long as these buttons.
// The social and guest entries come back with their amount texts; the e-mail entry needs no
// further wiring.
LoginButtons BuildLoginCanvas(GameObject& login, SceneArt& art, FacebookManager& facebook) {
    Text& title = Label("Title", login, {0, 420}, {640, 120}, "DICE COURT", 80);
    title.fontStyle = FontStyle::Bold;
    title.color = Color::white();
    GameObject& panel = Child("Panel", login, {0, -40}, {600, 560});
    AddImage(panel, art, "panel").type = Image::Type::Sliced;
    Label("Prompt", panel, {0, 210}, {540, 60}, "Choose how to play", 32).fontStyle = FontStyle::Bold;
    LoginButtons buttons;
    buttons.social = &EntryButton(
        "FacebookLoginButton", panel, art, 90, "SOCIAL LOGIN", [&facebook] { facebook.FBLoginWithoutLink(); },
        &buttons.socialCoins);
    buttons.guest = &EntryButton(
        "GuestLoginButton", panel, art, -30, "PLAY AS GUEST", [&facebook] { facebook.GuestLogin(); },
        &buttons.guestCoins);
    EntryButton(
        "EmailLoginButton", panel, art, -150, "E-MAIL LOGIN",
        [&facebook] { facebook.IDLoginButtonPressed(); }, nullptr);
    return buttons;
}

// Both managers point at the same two fields and the same message line. LOG IN goes to `playFab`,
// while moving on to another dialog or closing this one goes to `facebook`.
void BuildEmailLogin(GameObject& dialog, SceneArt& art, FacebookManager& facebook, PlayFabManager& playFab) {
    Label("Title", dialog, {0, 300}, {560, 70}, "E-MAIL LOGIN", 40).fontStyle = FontStyle::Bold;
    facebook.loginEmailField = playFab.loginEmail = &Field("Email", dialog, art, {0, 180}, "E-mail");
    facebook.loginPasswordField = playFab.loginPassword =
        &Field("Password", dialog, art, {0, 90}, "Password", true);
    Text& invalid = Message("InvalidText", dialog, {0, 20});
    // This message has a fixed wording, so it is set once here and showing the line is enough.
    invalid.text = "Invalid e-mail or password";
    facebook.loginInvalidEmailorPassword = playFab.loginInvalidEmailorPassword = &invalid;
    TextButton("LoginButton", dialog, art, {0, -70}, kWideButton, "LOG IN",
               [&playFab] { playFab.LoginWithEmailAccount(); });
    TextButton("RegisterButton", dialog, art, {0, -180}, kWideButton, "CREATE ACCOUNT",
               [&facebook] { facebook.showRegisterDialog(); });
    TextButton(
        "ForgotPasswordButton", dialog, art, {0, -290}, kWideButton, "FORGOT PASSWORD?",
        [&facebook] { facebook.showForgetPasswordDialog(); }, kGrey);
    CloseButton(dialog, art, [&facebook] { facebook.CloseLoginDialog(); });
}

// Wired like the e-mail login, with three fields shared by both managers.
void BuildRegister(GameObject& dialog, SceneArt& art, FacebookManager& facebook, PlayFabManager& playFab) {
    Label("Title", dialog, {0, 300}, {560, 70}, "CREATE ACCOUNT", 40).fontStyle = FontStyle::Bold;
    facebook.registerEmailField = playFab.regiterEmail = &Field("Email", dialog, art, {0, 190}, "E-mail");
    facebook.registerPasswordField = playFab.registerPassword =
        &Field("Password", dialog, art, {0, 100}, "Password (6 characters or more)", true);
    facebook.registerNicknameField = playFab.registerNickname =
        &Field("Nickname", dialog, art, {0, 10}, "Nickname");
    // No text is set here, unlike in the e-mail login: the wording has to be supplied when the
    // line is shown.
    facebook.registerInvalidInput = playFab.registerInvalidInput = &Message("InvalidText", dialog, {0, -70});
    TextButton("RegisterButton", dialog, art, {0, -170}, kWideButton, "REGISTER",
               [&playFab] { playFab.RegisterNewAccountWithID(); });
    CloseButton(dialog, art, [&facebook] { facebook.CloseRegisterDialog(); });
}

void BuildForgotPassword(GameObject& dialog, SceneArt& art, FacebookManager& facebook,
                         PlayFabManager& playFab) {
    Label("Title", dialog, {0, 300}, {560, 70}, "RESET PASSWORD", 40).fontStyle = FontStyle::Bold;
    Label("Hint", dialog, {0, 200}, {540, 90}, "We send a link to choose a new password.", 26);
    facebook.resetEmailField = playFab.resetPasswordEmail = &Field("Email", dialog, art, {0, 90}, "E-mail");
    // Uses the normal ink colour instead of the warning colour, because this line carries
    // information and not just errors.
    facebook.resetPasswordInformationText = playFab.resetPasswordInformationText =
        &Message("InformationText", dialog, {0, 10}, kInk);
    TextButton("ResetButton", dialog, art, {0, -100}, kWideButton, "SEND LINK",
               [&playFab] { playFab.resetPassword(); });
    CloseButton(dialog, art, [&facebook] { facebook.CloseForgetPasswordDialog(); });
}

// The social network's own login step: pick an account by name, or name a new one.
void BuildSocialLogin(GameObject& dialog, SceneArt& art, FacebookManager& facebook) {
    // This dialog belongs to `facebook` alone: `playFab` gets none of its widgets. CONTINUE and
    // CANCEL are the two ways on that it offers.
    Label("Title", dialog, {0, 300}, {560, 70}, "SOCIAL NETWORK", 40).fontStyle = FontStyle::Bold;
    Label("Hint", dialog, {0, 210}, {540, 80}, "Log in with your account name, or choose a new one.", 26);
    // Starts empty and is filled through `socialAccountsText`. The text may grow with the number
    // of accounts, so it is fitted to the box.
    Text& accounts = Label("AccountsText", dialog, {0, 110}, {540, 100}, "", 22);
    accounts.bestFit = true;
    facebook.socialAccountsText = &accounts;
    facebook.socialAccountField = &Field("Account", dialog, art, {0, 0}, "Account name");
    TextButton("ContinueButton", dialog, art, {0, -120}, kWideButton, "CONTINUE",
               [&facebook] { facebook.SocialLoginContinue(); });
    TextButton(
        "CancelButton", dialog, art, {0, -230}, kWideButton, "CANCEL",
        [&facebook] { facebook.SocialLoginCancel(); }, kGrey);
}

// Long-lived: it draws over every scene.
void BuildConnectionLost(SceneArt& art) {
    // Order 90 is the highest in this scene, so the message lies above the reconnect window too.
    GameObject& root = NewCanvas(ConnectionLostController::kElementName, 90);
    root.DontDestroyOnLoad();
    auto& controller = root.AddComponent<ConnectionLostController>();
    GameObject& dimmer = Child("Dialog", root, {}, {720, 1280});
    // A white picture tinted black at 60 percent opacity darkens whatever scene is behind it.
    AddImage(dimmer, art, "white").color = Color{0, 0, 0, 0.6f};
    GameObject& panel = Child("Panel", dimmer, {}, {600, 420});
    AddImage(panel, art, "panel").type = Image::Type::Sliced;
    Label("Title", panel, {0, 130}, {540, 70}, "CONNECTION LOST", 40).fontStyle = FontStyle::Bold;
    Label("Text", panel, {0, 30}, {540, 110}, "Check your connection and start the game again.", 28);
    TextButton("CloseAppButton", panel, art, {0, -120}, {360, 90}, "CLOSE",
               [&controller] { controller.closeApp(); });
    // Only the dialog below the root is hidden. The root stays active with its controller, which
    // shows the dialog through `canvas`.
    dimmer.SetActive(false);
    controller.canvas = &dimmer;
    // `BuildLoginSplash` tests this pointer; without it, each return to the login scene would add
    // another window.
    GameManager::Instance().connectionLost = &root;
}

// Built like the lost connection message, with a root that survives scene loads and a separate
// window for the controller to show. Its order of 89 keeps it just below that message.
void BuildReconnectWindow(SceneArt& art) {
    GameObject& root = NewCanvas(ReconnectWindowController::kElementName, 89);
    root.DontDestroyOnLoad();
    auto& controller = root.AddComponent<ReconnectWindowController>();
    GameObject& window = PopupWindow("Window", root, art, {560, 240});
    Label("Text", window, {}, {500, 160}, "Reconnecting...", 32);
    controller.window = &window;
}

} // namespace

// Runs on each load of the login scene, also when the player comes back from the menu, so it must
// cope with long-lived objects that already exist.
void BuildLoginSplash(World&, SceneArt& art) {
    // The image tables are kept across scene loads, so making them here lets the match scene find
    // them later.
    EnsureImageTables(art);
    GameManager& game = GameManager::Instance();
    if (!game.connectionLost) BuildConnectionLost(art);
    if (!game.reconnectingWindow) BuildReconnectWindow(art);

    // Both managers have to exist before the canvases are filled, as the builders below take
    // references to them.
    GameObject& playFabObject = GameObject::Create(PlayFabManager::kElementName);
    auto& playFab = playFabObject.AddComponent<PlayFabManager>();
    // The social network's login dialog is the manager's own: the menu's link button opens it.
    GameObject& facebookObject = NewCanvas(FacebookManager::kElementName, 80);
    auto& facebook = facebookObject.AddComponent<FacebookManager>();

    GameObject& canvas = NewCanvas("Canvas", 0);
    // The full-screen backgrounds are no pointer targets, so they cannot take clicks meant for
    // something else.
    AddImage(Child("Background", canvas, {}, {720, 1280}), art, "background").raycastTarget = false;
    GameObject& splash = Child("SplashCanvas", canvas, {}, {720, 1280});
    BuildSplash(splash, art);
    // The splash is built complete but left off; `facebook` and the start script both receive it
    // below.
    splash.SetActive(false);
    GameObject& login = Child("LoginCanvas", canvas, {}, {720, 1280});
    AddImage(login, art, "background").raycastTarget = false;
    LoginButtons buttons = BuildLoginCanvas(login, art, facebook);
    // Shown by LoginGame when no automatic login runs (after the menu's switch-user).
    login.SetActive(false);

    GameObject& emailLogin = PopupWindow("IDLoginDialog", canvas, art, kDialogSize);
    BuildEmailLogin(emailLogin, art, facebook, playFab);
    GameObject& registration = PopupWindow("IDRegisterDialog", canvas, art, kDialogSize);
    BuildRegister(registration, art, facebook, playFab);
    GameObject& forgot = PopupWindow("ForgetPasswordDialog", canvas, art, kDialogSize);
    BuildForgotPassword(forgot, art, facebook, playFab);
    // Placed under the manager's own canvas and not the scene's, so it does not depend on this
    // scene's "Canvas" and draws above it with order 80.
    GameObject& social = PopupWindow("SocialLoginDialog", facebookObject, art, kDialogSize);
    BuildSocialLogin(social, art, facebook);

    // Both members refer to the one social login button, so a change made through either affects
    // the same object.
    facebook.facebookLoginButton = facebook.FbLoginButton = buttons.social;
    facebook.guestLoginButton = buttons.guest;
    facebook.splashCanvas = &splash;
    facebook.loginCanvas = &login;
    facebook.idLoginDialog = &emailLogin;
    // Registration is the one dialog that both managers hold here under names of their own.
    facebook.idRegisterDialog = playFab.registerCanvas = &registration;
    facebook.forgetPasswordDialog = &forgot;
    facebook.socialLoginDialog = &social;
    // The e-mail login's "login canvas" is its dialog: a successful login closes it.
    playFab.loginCanvas = &emailLogin;

    // Created once the widgets exist, and given its pointers straight after being added, before
    // the build returns.
    auto& start = GameObject::Create("StartScript").AddComponent<StartScriptController>();
    start.facebookCoinsText = buttons.socialCoins;
    start.guestCoinsText = buttons.guestCoins;
    start.splashCanvas = &splash;
}

// The scene manager keeps this function and calls it when the scene is loaded. It holds `art` by
// reference, so `art` must live as long as the scene can still be loaded.
void RegisterLoginSplash(World& world, SceneArt& art) {
    world.scenes().Register("LoginSplash", [&art](World& w) { BuildLoginSplash(w, art); });
}

} // namespace dc
