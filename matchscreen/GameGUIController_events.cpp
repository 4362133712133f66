/*
 * Turns room events into changes on the match screen and handles the chat, tip, player-info and
 * add-friend buttons. Where a payload names its sender or a seat, OnEvent checks the shape first,
 * then that the relay's nickname for the sender number belongs to that player, before turn, chat
 * or finish state changes. Player ids double as relay nicknames, and turn events refer to seats by
 * their index in playerObjects. A click on a player stores CurrentPlayerID, which the add-friend
 * button reads later, so that click has to come first.
 */
#include "engine/core/Animator.h"
#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "match/EnumPhoton.h"
#include "match/GameManager.h"
#include "match/PlayerObject.h"
#include "matchscreen/GameGUIController.h"
#include "matchscreen/PlayerAvatarController.h"
#include "platform/backend/BackendClient.h"

#include <charconv>

namespace dc {

namespace {

constexpr const char* kBubbleAnimation = "MessageBubbleAnimation";

const std::string* TextOf(const RelayContent& content) {
    return std::get_if<std::string>(&content);
}

// from_chars stops at the first character it cannot use, so comparing end with the end of the text
// rejects "12a". Empty text, a leading space or "+", and a value too large for int fail too. A
// minus sign is accepted: "-1" gives -1, so the caller must check the range.
std::optional<int> DecimalOf(std::string_view text) {
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

// A chat payload "<first>;<sender id>" split at the first or the last ";".
std::optional<std::pair<std::string, std::string>> SplitSender(const RelayContent& content, bool atLast) {
    const std::string* payload = TextOf(content);
    // For "Well; played;R1" the last ";" gives "Well; played" and "R1"; the first would give
    // "Well" and " played;R1". A payload that is not text and one without ";" both end as npos, so
    // one test covers them.
    const size_t split = !payload ? std::string::npos : atLast ? payload->rfind(';') : payload->find(';');
    if (split == std::string::npos) return std::nullopt;
    return std::pair{payload->substr(0, split), payload->substr(split + 1)};
}

} // namespace

// An empty id is refused first, because it would otherwise match a sender whose nickname comes
// back empty.
bool GameGUIController::SenderIs(int senderid, const std::string& id) const {
    return !id.empty() && relay->NicknameOf(senderid) == id;
}

void GameGUIController::OnEvent(std::uint8_t eventcode, const RelayContent& content, int senderid) {
    world().log().Info("received event: " + std::to_string(eventcode));
    // Outside input: a payload that is not well formed is dropped with this line.
    auto malformed = [this, eventcode] {
        world().log().Warning("Dropped room event " + std::to_string(eventcode) +
                              ": payload not well formed");
    };
    switch (static_cast<EnumPhoton>(eventcode)) {
    case EnumPhoton::NextPlayerTurn: {
        const int* seat = std::get_if<int>(&content);
        if (!seat || *seat < 0 || *seat >= static_cast<int>(playerObjects.size())) return malformed();
        const PlayerObject& sender = *playerObjects[*seat];
        // A seat that has just finished still hands on its turn: its FinishedGame arrives first.
        const PlayerAvatarController* panel = PanelOf(sender);
        // SetFinishGame clears Active and sets finished, so testing Active alone would ignore the
        // last turn event of a seat that has just finished, and the turn would stay there.
        const bool playing = panel && (panel->Active || panel->finished);
        // A repeated copy of the event stops here, since the first one has already moved
        // currentPlayerIndex off that seat.
        if (!playing || currentPlayerIndex != *seat || FinishWindowActive || !SenderIs(senderid, sender.id))
            return;
        // The payload is the seat that ends its turn, not the next one. With R1 on turn in seat 2,
        // payload 2 makes seat 3 current.
        setCurrentPlayerIndex(*seat);
        SetTurn();
        return;
    }
    case EnumPhoton::SendChatMessage: {
        // The text itself may contain ";": the sender id follows the last one.
        const auto message = SplitSender(content, true);
        if (!message) return malformed();
        const auto& [text, senderId] = *message;
        world().log().Info("Received message " + text + " from " + senderId);
        if (SenderIs(senderid, senderId)) ShowChatBubble(senderId, &text, 0);
        return;
    }
    case EnumPhoton::SendChatEmojiMessage: {
        const auto message = SplitSender(content, false);
        if (!message) return malformed();
        const auto& [index, senderId] = *message;
        world().log().Info("Received message " + index + " from " + senderId);
        const std::optional<int> emoji = DecimalOf(index);
        // A negative index must stop here: ShowChatBubble casts it to size_t, where -1 becomes
        // huge and would show the last sprite. An index that is too high is let through and
        // clamped there.
        if (!emoji || *emoji < 0) return malformed();
        if (SenderIs(senderid, senderId)) ShowChatBubble(senderId, nullptr, *emoji);
        return;
    }
    case EnumPhoton::AddFriend: {
        if (world().prefs().GetInt("EnableFriendsRequestes", 0) != 0) {
            world().log().Info("Invitations OFF");
            return;
        }
        const std::string* payload = TextOf(content);
        if (!payload) return malformed();
        const size_t first = payload->find(';');
        // second takes over npos when there is no first ";", so one test covers both. "R1;Rita;L"
        // has them at 2 and 7, which gives sender "R1", a name of 7 - 2 - 1 = 4 characters,
        // "Rita", and target "L".
        const size_t second = first == std::string::npos ? first : payload->find(';', first + 1);
        if (second == std::string::npos) return malformed();
        const std::string senderId = payload->substr(0, first);
        const std::string senderName = payload->substr(first + 1, second - first - 1);
        const std::string targetId = payload->substr(second + 1);
        if (targetId == LocalPlayerId() && SenderIs(senderid, senderId) && onFriendRequest)
            onFriendRequest(senderName, senderId);
        return;
    }
    case EnumPhoton::FinishedGame: {
        const std::string* id = TextOf(content);
        if (!id) return malformed();
        // A finish that names no seat of this match is ignored.
        if (id && GetPlayerPosition(*id) >= 0 && SenderIs(senderid, *id)) SetFinishGame(*id, false);
        return;
    }
    case EnumPhoton::AddedOpponent: {
        // The friend request itself is 177; this only names who added us.
        const std::string sender = relay->NicknameOf(senderid);
        if (!sender.empty() && GetPlayerPosition(sender) >= 0)
            world().log().Info("Opponent added you as a friend: " + sender);
        return;
    }
    default:
        return; // 171, 173, 174, 179 belong to PlayFabManager
    }
}

// A null text selects the emoji picture; otherwise emojiIndex is unused. The two parts are
// switched opposite ways, so a new message replaces one of the other kind.
void GameGUIController::ShowChatBubble(const std::string& senderId, const std::string* text, int emojiIndex) {
    for (const auto& seat : playerObjects) {
        if (seat->id != senderId) continue;
        if (seat->ChatBubbleText) seat->ChatBubbleText->SetActive(text != nullptr);
        if (seat->ChatbubbleImage) seat->ChatbubbleImage->SetActive(text == nullptr);
        if (text) {
            if (auto* label = seat->ChatBubbleText ? seat->ChatBubbleText->GetComponent<Text>() : nullptr)
                label->text = *text;
        } else if (!emojiSprites.empty()) {
            // With three sprites, index 99 becomes min(99, 2) = 2. The empty check above keeps
            // size() - 1 from wrapping round.
            const size_t index = std::min(static_cast<size_t>(emojiIndex), emojiSprites.size() - 1);
            if (auto* image = seat->ChatbubbleImage ? seat->ChatbubbleImage->GetComponent<Image>() : nullptr)
                image->sprite = emojiSprites[index];
        }
        if (auto* animator = seat->ChatBubble ? seat->ChatBubble->GetComponent<Animator>() : nullptr)
            animator->Play(kBubbleAnimation);
    }
}

void GameGUIController::TIPButton() {
    if (TIPObject) TIPObject->SetActive(!TIPObject->activeSelf());
}

void GameGUIController::ShowHideChatWindow() {
    if (!ChatWindow) return;
    const bool show = !ChatWindow->activeSelf();
    ChatWindow->SetActive(show);
    if (auto* label = ChatButton ? ChatButton->GetComponentInChildren<Text>() : nullptr)
        label->text = show ? "X" : "CHAT";
}

void GameGUIController::ButtonClick(const std::string& id) {
    if (playerObjects.empty()) return;
    const int position = GetPlayerPosition(id);
    // An unknown id falls back to seat 0, which is why an empty playerObjects has to return
    // earlier.
    const PlayerObject& seat = *playerObjects[position >= 0 ? position : 0];
    CurrentPlayerID = id;
    if (!IsActive(seat)) return;
    if (onShowPlayerInfo) onShowPlayerInfo(seat.avatar, seat.name, seat.data);
}

void GameGUIController::AddFriendButtonClick() {
    if (PlayerObject::IsBotId(CurrentPlayerID)) {
        world().log().Info("Add Friend - It's bot!");
        if (addedFriendWindow) addedFriendWindow->SetActive(true);
        return;
    }
    // The backend may answer after this controller is gone. The callbacks hold only a weak
    // reference to lifetime and must test it before they touch any member.
    std::weak_ptr<int> alive = lifetime;
    // Copied, because another click can change CurrentPlayerID while the request is running.
    const std::string friendId = CurrentPlayerID;
    BackendClient::Current().AddFriend(
        friendId,
        [this, alive, friendId] {
            if (alive.expired()) return;
            // Raised only once the backend has accepted the friend. The order, own id, own name,
            // target id, is the one OnEvent splits.
            relay->RaiseEvent(static_cast<std::uint8_t>(EnumPhoton::AddFriend),
                              LocalPlayerId() + ";" + GameManager::Instance().nameMy + ";" + friendId);
            if (addedFriendWindow) addedFriendWindow->SetActive(true);
            world().log().Info("Added friend successfully");
        },
        [this, alive](const BackendError& error) {
            if (alive.expired()) return;
            if (addedFriendWindow) addedFriendWindow->SetActive(true);
            world().log().Info("Error adding friend: " + error.error);
        });
}

} // namespace dc
