/*
 * Shows the player's invitation data and redeems a code the player types in. Initialize refreshes
 * the linked DataUI and requests the user info, whose answer fills the labels; a successful
 * redemption runs Initialize again, so the figures and the entry panel follow the server.
 * Callbacks pass through lifetime_, because an answer can arrive after the screen is gone.
 */
#include "sdk/Invite.h"

#include "engine/core/GameObject.h"
#include "engine/ui/InputField.h"
#include "engine/ui/Text.h"
#include "sdk/DataUI.h"
#include "sdk/MainThread.h"
#include "sdk/Qiri.h"
#include "sdk/Toast.h"

namespace dc {

using QiriSDK::Qiri;
using QiriSDK::ReqCode;
using QiriSDK::ReqContainer;
using QiriSDK::ReqInvite;
using QiriSDK::ReqUserInfo;

namespace {

// Replaces the first "{0}" only; a pattern without one comes back unchanged. Fill("get {0} Gem",
// "50") gives "get 50 Gem".
std::string Fill(std::string pattern, const std::string& value) {
    if (auto at = pattern.find("{0}"); at != std::string::npos) pattern.replace(at, 3, value);
    return pattern;
}

void SetLabel(Text* label, const std::string& text) {
    if (label) label->text = text;
}

} // namespace

void Invite::Initialize() {
    if (UI) UI->UpdateUI();
    RequestUserInfo();
}

// Queued on NetWork, so the request starts only while the device is online. A missing answer
// queues another attempt after 3 seconds, without a limit on attempts; the guards end the chain
// once the component is destroyed.
void Invite::RequestUserInfo() {
    NetWork::Instance().Execute(lifetime_.Guard([this] {
        Qiri::Instance().GetUserInfo(lifetime_.Guard([this](std::optional<ReqContainer<ReqUserInfo>> answer) {
            if (!answer) {
                NetWork::Instance().Execute(lifetime_.Guard([this] { RequestUserInfo(); }), 3);
                return;
            }
            // An error code is an answer too: it is not retried, and the labels keep their text.
            if (answer->code != ReqCode::Success) return;
            const ReqUserInfo& info = answer->data;
            SetLabel(inviteCode, info.inviteCode);
            SetLabel(inviteUrl, info.inviteUrl);
            SetLabel(count, std::to_string(info.inviteAmount));
            SetLabel(reward, std::to_string(info.inviteReward));
            SetLabel(invitePs, Fill("Get <size=45>{0}</size> Gem for each successful invitaion",
                                    std::to_string(info.inviteRewardAmount)));
            SetLabel(fillPs,
                     Fill("Input rerral code to get {0} Gem", std::to_string(info.fillInviteRewardAmount)));
            // Kept for GetReceive, which announces this amount because it reads none from the
            // redeem answer.
            fillInviteRewardAmount = info.fillInviteRewardAmount;
            if (!info.fromInviteCode.empty() && Receive) Receive->SetActive(false);
        }));
    }));
}

void Invite::GetReceive() {
    std::string typed = inputField ? inputField->text() : "";
    std::string own = inviteCode ? inviteCode->text : "";
    if (typed.empty() || typed == own) {
        ToastManager::Show("The invitation code is wrong.");
        return;
    }
    Qiri::Instance().Invite(typed, lifetime_.Guard([this](std::optional<ReqContainer<ReqInvite>> answer) {
        if (inputField) inputField->SetText("");
        if (!answer) return;
        if (answer->code != ReqCode::Success) {
            ToastManager::Show(answer->msgEn);
            return;
        }
        ToastManager::Show(
            Fill("Successful invitation, get {0} Gem.", std::to_string(fillInviteRewardAmount)));
        if (gemsEarned) gemsEarned(fillInviteRewardAmount);
        Initialize();
    }));
}

void InviteRewardTextScript::Start() {
    if (Text* label = gameObject().GetComponent<Text>()) {
        label->text = "Earn " + std::to_string(rewardCoinsForFriendInvite) + " coins";
    }
}

} // namespace dc
