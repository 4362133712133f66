/*
 * Shares the game from the match screen in two ways: a store link posted through the social
 * network, which pays coins once the post succeeds, and a screenshot passed to the share sheet.
 * The link share ends in a callback that holds no pointer to the screen and looks the managers up
 * again. The screenshot share runs straight through, and a missing data folder or a failed capture
 * is logged and ends it before the sheet.
 */
#include "account/FacebookManager.h"
#include "account/PlayFabManager.h"
#include "account/StaticStrings.h"
#include "engine/core/Log.h"
#include "engine/core/ScreenshotHook.h"
#include "engine/core/World.h"
#include "match/GameManager.h"
#include "matchscreen/GameGUIController.h"
#include "platform/clipboard/Clipboard.h"
#include "platform/share/ShareSheet.h"

#include <filesystem>
#include <system_error>

namespace dc {

namespace {

constexpr const char* kScreenshotFileName = "DiceCourtScreenshot.png";

} // namespace

void GameGUIController::FacebookShare() {
    // Only a player logged in through the social network can share there.
    if (world().prefs().GetString("LoggedType", "") != "Facebook") return;
    FacebookManager* facebook = GameManager::Instance().facebookManager;
    if (!facebook) {
        world().log().Info("ShareLink Error: the social network is not available");
        return;
    }
    // The answer may come after the match scene is gone; the coins go to the long-lived manager.
    facebook->social.ShareLink(world().application().storePageAddress(), [](const SocialGraphResult& result) {
        if (!result.error.empty()) {
            Debug::Log("ShareLink Error: " + result.error);
            return;
        }
        if (result.result.contains("post_id")) Debug::Log(result.result["post_id"].dump());
        // Looked up when the answer arrives; without a manager the success is still logged but no
        // coins are requested.
        if (PlayFabManager* manager = GameManager::Instance().playfabManager)
            manager->addCoinsRequest(StaticStrings::rewardCoinsForShareViaFacebook);
        Debug::Log("ShareLink success!");
    });
}

void GameGUIController::ShareScreenShot() {
    World& w = world();
    const std::string text = StaticStrings::ShareScreenShotText + " " + w.application().storePageAddress();
    if (w.application().persistentDataPath.empty()) {
        w.log().Warning("Screenshot failed: no data folder");
        return;
    }
    const std::filesystem::path file =
        std::filesystem::path(w.application().persistentDataPath) / kScreenshotFileName;
    std::error_code ignored;
    // The file name is fixed, so a picture from an earlier share is cleared first. The error_code
    // overload keeps a failed delete from throwing.
    std::filesystem::remove(file, ignored);
    w.log().Info("Screenshot path: " + file.string());

    const ScreenshotHook& hook = w.singleton<ScreenshotHook>();
    // Logged as it stands when no capture function is set, because the short-circuit below then
    // skips the call.
    std::string error = "no screen to capture";
    if (!hook.take || !hook.take(file, error)) {
        w.log().Warning("Screenshot failed: " + error);
        return;
    }
    ShareSheet sheet(w.singleton<Clipboard>(), [&w](const std::string& line) { w.log().Info(line); });
    sheet.ShareFile("", text, file);
}

} // namespace dc
