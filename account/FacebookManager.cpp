/*
 * Takes a device from start-up to a back-end login and runs the dialogs of the login screen. The
 * answer to Awake's install-referrer request starts LoginRoutine; once the maker's login lets the
 * device in, LoginGame logs in as a guest or shows the choices. A social login runs from FBLogin
 * through SocialLoginContinue, AuthCallback and initSession to the name, the picture and then the
 * back-end. LinkFbAccount and the saved LoggedType steer that path, so they are set before the
 * steps that read them. The object outlives its scene, so scene pointers can be null and answers
 * that touch it check lifetime first.
 */
#include "account/FacebookManager.h"

#include "account/ClientServices.h"
#include "account/PlayFabManager.h"
#include "ads/AdsManager.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/ui/Button.h"
#include "engine/ui/InputField.h"
#include "engine/ui/Sprite.h"
#include "engine/ui/Text.h"
#include "match/GameManager.h"
#include "platform/analytics/Analytics.h"
#include "platform/referrer/InstallReferrer.h"
#include "sdk/MainThread.h"
#include "sdk/Qiri.h"
#include "sdk/QiriToast.h"
#include "sdk/Texture2D.h"

namespace dc {

namespace {

using QiriSDK::Qiri;
using QiriSDK::Toast;

// Preference that turns 1 once the referrer report was answered; LoginRoutine then sends no
// further one.
constexpr const char* kSourceChannel = "SourceChannel";

// Accepts null because ForgetSceneObjects clears the scene's pointers while this object lives on.
void SetActive(GameObject* object, bool active) {
    if (object) object->SetActive(active);
}

void Clear(InputField* field) {
    if (field) field->SetText("");
}

void Hide(Text* message) {
    if (!message) return;
    message->text = "";
    message->gameObject().SetActive(false);
}

// Reports the install referrer once: any answer counts, none is tried again three seconds later.
void QueueSourceChannelReport(const std::string& referrer, float delay) {
    NetWork::Instance().Execute(
        [referrer] {
            // Holds only the text and not the manager, so the retries go on even if the manager is
            // destroyed. Their number has no limit.
            Qiri::Instance().SetSourceChannel(referrer, [referrer](auto answer) {
                if (!answer) {
                    QueueSourceChannelReport(referrer, 3);
                    return;
                }
                World& world = *World::current();
                world.prefs().SetInt(kSourceChannel, 1);
                world.prefs().Save();
            });
        },
        delay);
}

} // namespace

void FacebookManager::Awake() {
    // The scene it was made in is loading now; the next scene takes that one's objects away.
    sceneListener_ = world().scenes().sceneLoaded.AddListener([this](const std::string& scene) {
        if (scene != "LoginSplash") ForgetSceneObjects();
    });
    ClientServices& services = ClientServices::Of(world());
    // The social network's SDK is set up before its first login request.
    social.Configure(services.socialUrl);
    // A weak copy tells the callback whether this object still exists; the captured this alone
    // could not.
    std::weak_ptr<int> alive = lifetime;
    InstallReferrerClient::GetInstallReferrer(
        world(), services.installReferrer,
        [this, alive](std::optional<ReferrerDetails> details, int responseCode, const std::string& error) {
            if (alive.expired()) return;
            if (details) {
                InstallReferrer = details->installReferrer;
                Debug::Log("Install referrer: " + details->installReferrer);
                Debug::Log("Referrer click time: ", details->referrerClickTimestampSeconds);
                Debug::Log("Install begin time: ", details->installBeginTimestampSeconds);
                Debug::Log("Instant app: ", details->googlePlayInstantParam ? 1 : 0);
            } else {
                Debug::Log("Error occurred!");
                Debug::Log(error);
                Debug::Log("Response code: ", responseCode);
            }
            // Runs after an error too: a device without a referrer still logs in, with nothing to
            // report.
            StartCoroutine(LoginRoutine());
        });
}

void FacebookManager::Start() {
    Debug::Log("FBManager start");
    GameManager& game = GameManager::Instance();
    game.facebookManager = this;
    if (!FbLoginButton) FbLoginButton = GameObject::Find("FbLoginButton");
}

void FacebookManager::Update() {
    social.Service();
}

void FacebookManager::OnDestroy() {
    // The listener captures this, so it must not outlive the object: the next scene load would
    // call into freed memory.
    world().scenes().sceneLoaded.RemoveListener(sceneListener_);
}

// The social network's dialog is this object's own and stays.
void FacebookManager::ForgetSceneObjects() {
    // Once these are null, the helpers above and the button lookup skip them instead of reaching
    // objects that went away with the scene.
    facebookLoginButton = guestLoginButton = FbLoginButton = nullptr;
    splashCanvas = loginCanvas = idLoginDialog = idRegisterDialog = forgetPasswordDialog = nullptr;
    loginEmailField = loginPasswordField = registerEmailField = registerPasswordField = nullptr;
    registerNicknameField = resetEmailField = nullptr;
    loginInvalidEmailorPassword = registerInvalidInput = resetPasswordInformationText = nullptr;
}

// The gate before the game's own login, run in steps over several frames. A failed maker login or
// a ban shows a toast, waits a frame and quits; a warning shows a toast and goes on. Ads and
// LoginGame are reached only by devices that passed.
Routine FacebookManager::LoginRoutine() {
    World& device = world();
    ClientServices& services = ClientServices::Of(device);
    if (device.application().platform == RuntimePlatform::Android)
        Analytics::Instance().StartSession(device.application().productName);
    co_await NextFrame();

    Qiri& qiri = Qiri::Instance();
    // The host is set before Init and the login wait, so that they work with the configured
    // address.
    qiri.apiHost = services.makerUrl;
    qiri.Init(services.makerAppKey, services.makerAppSecret);
    Routine login = qiri.WaitForLogin(5);
    co_await login;
    co_await NextFrame();

    if (!qiri.UserId || qiri.UserId->empty() || !qiri.isLogin) {
        Toast::Show("Login failed!", Toast::LENGTH_LONG);
        co_await NextFrame();
        device.application().Quit();
        co_return;
    }
    co_await NextFrame();

    // Sent for a referrer that is not empty and was not reported before. It comes ahead of the ban
    // check, so a banned device's referrer is queued as well.
    if (!InstallReferrer.empty() && device.prefs().GetInt(kSourceChannel, 0) == 0)
        QueueSourceChannelReport(InstallReferrer, 0);
    co_await NextFrame();

    if (qiri.isBlock) {
        Toast::Show("You're banned!", Toast::LENGTH_LONG);
        co_await NextFrame();
        device.application().Quit();
        co_return;
    }
    if (qiri.isWarn) {
        Toast::Show("Warning: please play normally!", Toast::LENGTH_LONG);
        co_await NextFrame();
    }

    AdsManager::Init();
    LoginGame();
}

void FacebookManager::LoginGame() {
    Debug::Log("FBManager awake");
    GameManager& game = GameManager::Instance();
    game.facebookManager = this;
    // From here on the object survives scene changes, which is why the sceneLoaded listener has to
    // drop the scene's pointers.
    gameObject().DontDestroyOnLoad();
    if (GameObject* manager = GameObject::Find(PlayFabManager::kElementName))
        playFabManager = manager->GetComponent<PlayFabManager>();
    // The flag lives in GameManager and records that the automatic login was tried, not that it
    // succeeded. The first pass logs in as a guest; a later one shows the login choices.
    if (!game.logged) {
        GuestLogin();
        game.logged = true;
    } else {
        // No automatic login: the player chooses, once the maker's gate has let the device in.
        SetActive(splashCanvas, false);
        SetActive(loginCanvas, true);
    }
}

void FacebookManager::GuestLogin() {
    // LoggedIn stands for a social session, so a guest login does not replace one.
    if (!LoggedIn && playFabManager) playFabManager->Login();
}

void FacebookManager::FBLoginWithoutLink() {
    // Set before FBLogin because AuthCallback and getMyProfilePicture read it later: false logs in
    // with the social account, true links it to the present one.
    GameManager::Instance().LinkFbAccount = false;
    FBLogin();
}

void FacebookManager::FBLinkAccount() {
    GameManager::Instance().LinkFbAccount = true;
    FBLogin();
}

void FacebookManager::FBLogin() {
    // With a social session in place the same button starts a random online match and opens no
    // dialog.
    if (LoggedIn) {
        if (auto start = ClientServices::Of(world()).joinRoomAndStartGame) start();
        return;
    }
    // The buttons stay disabled while the dialog is open; AuthCallback enables them again when no
    // token comes.
    SetLoginButtonsInteractable(false);
    SetActive(socialLoginDialog, true);
    if (socialAccountsText) {
        socialAccountsText->text = "";
        std::weak_ptr<int> alive = lifetime;
        social.ListAccounts([this, alive](const std::vector<std::string>& names) {
            if (alive.expired() || !socialAccountsText) return;
            std::string list;
            // Joins the names with a comma in front of each but the first: "ann" and "bob" give
            // "ann, bob".
            for (const std::string& name : names)
                list += (list.empty() ? "" : ", ") + name;
            socialAccountsText->text = list;
        });
    }
}

void FacebookManager::SocialLoginContinue() {
    const std::string name = socialAccountField ? socialAccountField->text() : "";
    // Without a name the dialog stays open and nothing is sent.
    if (name.empty()) return;
    SetActive(socialLoginDialog, false);
    std::weak_ptr<int> alive = lifetime;
    social.LogInWithReadPermissions(
        name, {"public_profile", "email"},
        [this, alive](std::optional<SocialAccessToken> token, const std::string& error) {
            if (alive.expired()) return;
            if (!token) Debug::LogWarning("Social network login failed: " + error);
            AuthCallback(token);
        });
}

void FacebookManager::SocialLoginCancel() {
    SetActive(socialLoginDialog, false);
    // Takes the same path as a failed login, which gives the login buttons back.
    AuthCallback(std::nullopt);
}

void FacebookManager::AuthCallback(const std::optional<SocialAccessToken>& token) {
    if (!token) {
        SetLoginButtonsInteractable(true);
        Debug::Log("User cancelled login");
        return;
    }
    GameManager& game = GameManager::Instance();
    game.facebookIDMy = token->userId;
    // Saved before initSession runs, since that picks its branch from this preference.
    world().prefs().SetString("LoggedType", "Facebook");
    world().prefs().Save();
    // Linking happens while the player is already in the game, so the screen is left alone; a
    // login swaps the choices for the splash picture.
    if (!game.LinkFbAccount) {
        SetActive(loginCanvas, false);
        SetActive(splashCanvas, true);
    }
    initSession();
}

// Resumes the kind of login named by the saved LoggedType. Another or an empty value starts
// nothing.
void FacebookManager::initSession() {
    Debug::Log("FbManager init session");
    const std::string type = world().prefs().GetString("LoggedType");
    if (type == "Facebook") {
        if (social.CurrentAccessToken())
            GameManager::Instance().facebookIDMy = social.CurrentAccessToken()->userId;
        callApiToGetName();
        // Set before the name and the picture have arrived, so from now on FBLogin starts matches
        // and GuestLogin does nothing.
        LoggedIn = true;
    } else if (type == "Guest") {
        if (playFabManager) playFabManager->Login();
    } else if (type == "EmailAccount") {
        if (playFabManager) playFabManager->LoginWithEmailAccount();
    }
}

// The picture is asked for once the name has come: a new account's record takes the name, and
// an answer that overtook the name's would write it empty.
void FacebookManager::callApiToGetName() {
    std::weak_ptr<int> alive = lifetime;
    social.API("me?fields=name", [this, alive](const SocialGraphResult& answer) {
        if (alive.expired()) return;
        // An error or a missing name leaves nameMy as it was, and the picture is still asked for,
        // so the login goes on.
        if (answer.error.empty() && answer.result.contains("name") && answer.result["name"].is_string()) {
            GameManager::Instance().nameMy = answer.result["name"];
            Debug::Log("My name " + GameManager::Instance().nameMy);
        }
        getMyProfilePicture();
    });
}

void FacebookManager::getMyProfilePicture() {
    std::weak_ptr<int> alive = lifetime;
    social.API("/me?fields=picture.width(200).height(200)", [this, alive](const SocialGraphResult& answer) {
        if (alive.expired()) return;
        const nlohmann::json* url = nullptr;
        if (answer.error.empty()) {
            // The address sits three levels down, as in {"picture": {"data": {"url": "..."}}}. The
            // pointer leads into the answer and holds only during this callback, so the text is
            // copied into avatarMyUrl.
            const nlohmann::json::json_pointer path("/picture/data/url");
            if (answer.result.contains(path) && answer.result[path].is_string()) url = &answer.result[path];
        }
        if (!url) {
            Debug::Log("Error retreiving image: " + (answer.error.empty() ? "no picture" : answer.error));
            return;
        }
        GameManager& game = GameManager::Instance();
        game.avatarMyUrl = url->get<std::string>();
        Debug::Log("My avatar " + game.avatarMyUrl);
        // The download runs beside the back-end login and does not hold it up. If the bytes are
        // missing or cannot be decoded, both avatar fields keep their values.
        social.Download(game.avatarMyUrl, [alive](std::optional<std::string> bytes) {
            if (alive.expired() || !bytes) return;
            std::optional<QiriSDK::Texture2D> texture = QiriSDK::DecodeTexture(*bytes);
            if (!texture) return;
            GameManager& game = GameManager::Instance();
            game.avatarMy =
                Sprite::Create(game.avatarMyUrl, texture->width, texture->height, std::move(texture->rgba));
            game.facebookAvatar = game.avatarMy;
        });
        // The last step of the social path: the flag set by the button decides between linking and
        // logging in.
        if (!playFabManager) return;
        if (game.LinkFbAccount)
            playFabManager->LinkFacebookAccount();
        else
            playFabManager->LoginWithFacebook();
    });
}

void FacebookManager::showLoadingCanvas() {
    SetActive(loginCanvas, false);
    SetActive(splashCanvas, true);
}

void FacebookManager::destroy() {
    GameManager& game = GameManager::Instance();
    // Another manager may have registered since; its entry must stay.
    if (game.facebookManager == this) game.facebookManager = nullptr;
    GameObject::Destroy(gameObject());
}

void FacebookManager::SetLoginButtonsInteractable(bool interactable) {
    // Elements that are null or carry no Button are skipped.
    for (GameObject* element : {facebookLoginButton, guestLoginButton})
        if (Button* button = element ? element->GetComponent<Button>() : nullptr)
            button->interactable = interactable;
}

// The e-mail dialogs take each other's place: this one leads to registering or to the password
// reset. Each Close method goes back to the login choices and not to the dialog before.
void FacebookManager::IDLoginButtonPressed() {
    SetActive(loginCanvas, false);
    SetActive(idLoginDialog, true);
}

void FacebookManager::showRegisterDialog() {
    SetActive(idLoginDialog, false);
    SetActive(idRegisterDialog, true);
}

void FacebookManager::showForgetPasswordDialog() {
    SetActive(forgetPasswordDialog, true);
    SetActive(idLoginDialog, false);
}

void FacebookManager::CloseLoginDialog() {
    // Emptied on closing, so neither the typed password nor an old error message is there at the
    // next opening.
    Clear(loginEmailField);
    Clear(loginPasswordField);
    Hide(loginInvalidEmailorPassword);
    SetActive(idLoginDialog, false);
    SetActive(loginCanvas, true);
}

void FacebookManager::CloseRegisterDialog() {
    Clear(registerEmailField);
    Clear(registerPasswordField);
    Clear(registerNicknameField);
    Hide(registerInvalidInput);
    SetActive(idRegisterDialog, false);
    SetActive(loginCanvas, true);
}

void FacebookManager::CloseForgetPasswordDialog() {
    Clear(resetEmailField);
    // The text object is hidden as well as emptied, so whoever shows the next message must
    // activate it again.
    Hide(resetPasswordInformationText);
    SetActive(forgetPasswordDialog, false);
    SetActive(loginCanvas, true);
}

} // namespace dc
