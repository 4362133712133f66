#pragma once

#include "engine/core/Component.h"
#include "engine/core/Routine.h"
#include "platform/social/SocialClient.h"

#include <cstdint>
#include <optional>
#include <string>

namespace dc {

class Button;
class InputField;
class PlayFabManager;
class Text;

// The long-lived start-up and social-network manager (object "FacebookManager", survives scene
// loads): runs the start-up routine of "LoginSplash" (install referrer, analytics, the maker's
// login gate, the source-channel report, adverts, LoginGame) and the social-network login and
// link.
class FacebookManager : public Component {
public:
    static constexpr const char* kElementName = "FacebookManager";

    bool LoggedIn = false;
    std::string InstallReferrer;
    PlayFabManager* playFabManager = nullptr;
    SocialClient social;

    // Screen references, wired by the scene.
    GameObject* facebookLoginButton = nullptr;
    GameObject* guestLoginButton = nullptr;
    GameObject* FbLoginButton = nullptr;
    GameObject* splashCanvas = nullptr;
    GameObject* loginCanvas = nullptr;
    GameObject* idLoginDialog = nullptr;
    GameObject* idRegisterDialog = nullptr;
    GameObject* forgetPasswordDialog = nullptr;
    InputField* loginEmailField = nullptr;
    InputField* loginPasswordField = nullptr;
    InputField* registerEmailField = nullptr;
    InputField* registerPasswordField = nullptr;
    InputField* registerNicknameField = nullptr;
    InputField* resetEmailField = nullptr;
    Text* loginInvalidEmailorPassword = nullptr;
    Text* registerInvalidInput = nullptr;
    Text* resetPasswordInformationText = nullptr;
    // The social network's login step: the player picks or creates an account here.
    GameObject* socialLoginDialog = nullptr;
    InputField* socialAccountField = nullptr;
    Text* socialAccountsText = nullptr;

    void Awake() override;
    void Start() override;
    void Update() override;
    void OnDestroy() override;

    void LoginGame();
    void GuestLogin();
    // The social-network button of the login canvas, and the menu's link button.
    void FBLoginWithoutLink();
    void FBLinkAccount();
    void FBLogin();
    // The login step's answer: a token, or none when the player cancelled or it failed.
    void AuthCallback(const std::optional<SocialAccessToken>& token);
    void initSession();
    void callApiToGetName();
    void getMyProfilePicture();
    void showLoadingCanvas();
    void destroy();

    // The social login dialog's buttons.
    void SocialLoginContinue();
    void SocialLoginCancel();

    // Dialog buttons of the login canvas.
    void IDLoginButtonPressed();
    void showRegisterDialog();
    void showForgetPasswordDialog();
    void CloseLoginDialog();
    void CloseRegisterDialog();
    void CloseForgetPasswordDialog();

private:
    Routine LoginRoutine();
    void SetLoginButtonsInteractable(bool interactable);
    void ForgetSceneObjects();

    std::uint64_t sceneListener_ = 0;

    // Social answers check it, so none runs on a destroyed manager.
    std::shared_ptr<int> lifetime = std::make_shared<int>();
};

} // namespace dc
