/*
 * Fills the chat window with buttons and handles a press on one of them. `Start` reads the emoji
 * tables and the player's record once, then creates a button for each message and emoji on offer.
 * A press raises an event to the room when the match is online, and in either mode ends in
 * `CloseAndShowOwnBubble`, so the sender's own bubble doesn't wait for the relay.
 */
#include "matchscreen/ChatWindowController.h"

#include "account/MyPlayerData.h"
#include "account/StaticStrings.h"
#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/ui/Button.h"
#include "match/EnumPhoton.h"
#include "match/GameManager.h"
#include "match/MatchRelay.h"
#include "match/StaticGameVariablesController.h"
#include "matchscreen/GameGUIController.h"

namespace dc {

void ChatWindowController::Start() {
    // If the object or its component isn't found, the fields keep their values; with the default
    // `packsCount` of 0 no emoji button is built.
    if (GameObject* holder = GameObject::Find(StaticGameVariablesController::kElementName))
        if (auto* tables = holder->GetComponent<StaticGameVariablesController>()) {
            emojiSprites = tables->emoji;
            emojiPerPack = tables->emojiPerPack;
            packsCount = tables->packsCount;
        }
    const MyPlayerData& record = LocalPlayerData();
    const std::string chats = record.GetChats();
    const std::string emoji = record.GetEmoji();

    for (const std::string& text : StaticStrings::chatMessages)
        AddMessageButton(text);
    for (int pack = 0; pack < packsCount; ++pack) {
        // Pack 0 is everyone's; paid pack p is recorded as p − 1.
        if (pack > 0 && !MyPlayerData::IsPackOwned(emoji, pack - 1)) continue;
        for (int k = 0; k < emojiPerPack; ++k) {
            // The sprites of all packs lie in one list, pack after pack. With 1 emoji per pack,
            // pack 2 starts at 2 * 1 + 0 = 2. This index is also what is sent, so it must count
            // the skipped packs too.
            const int index = pack * emojiPerPack + k;
            if (!horizontalEmojiView || !ChatEmojiButtonPrefab ||
                index >= static_cast<int>(emojiSprites.size()))
                continue;
            Button& button = ChatEmojiButtonPrefab(*horizontalEmojiView, emojiSprites[index]);
            button.transform().localScale = {1, 1, 1};
            button.onClick.AddListener([this, index] { SendMessageEventEmoji(index); });
        }
    }
    // Unlike the emoji packs, these have no free pack 0, so pack p is looked up as p itself.
    for (int pack = 0; pack < static_cast<int>(StaticStrings::chatMessagesExtended.size()); ++pack)
        if (MyPlayerData::IsPackOwned(chats, pack))
            for (const std::string& text : StaticStrings::chatMessagesExtended[pack])
                AddMessageButton(text);
}

void ChatWindowController::AddMessageButton(const std::string& text) {
    if (!gridView || !ChatMessageButtonPrefab) return;
    Button& button = ChatMessageButtonPrefab(*gridView, text);
    button.transform().localScale = {1, 1, 1};
    // `text` is captured by copy, because the listener outlives this call.
    button.onClick.AddListener([this, text] { SendMessageEvent(text); });
}

void ChatWindowController::SendMessageEvent(const std::string& text) {
    world().log().Info("Button Clicked " + text);
    GameManager& game = GameManager::Instance();
    if (!game.offlineMode && game.matchRelay)
        game.matchRelay->RaiseEvent(std::uint8_t(EnumPhoton::SendChatMessage),
                                    text + ";" + GameGUIController::LocalPlayerId());
    CloseAndShowOwnBubble(&text, 0);
}

void ChatWindowController::SendMessageEventEmoji(int index) {
    world().log().Info("Button Clicked " + std::to_string(index));
    GameManager& game = GameManager::Instance();
    if (!game.offlineMode && game.matchRelay)
        game.matchRelay->RaiseEvent(std::uint8_t(EnumPhoton::SendChatEmojiMessage),
                                    std::to_string(index) + ";" + GameGUIController::LocalPlayerId());
    CloseAndShowOwnBubble(nullptr, index);
}

void ChatWindowController::CloseAndShowOwnBubble(const std::string* text, int emojiIndex) {
    if (!screen) return;
    // `ShowHideChatWindow` toggles, so it is called only while the window is open; otherwise it
    // would open it.
    if (screen->ChatWindow && screen->ChatWindow->activeSelf()) screen->ShowHideChatWindow(); // label "CHAT"
    screen->ShowChatBubble(screen->myId, text, emojiIndex);
}

} // namespace dc
