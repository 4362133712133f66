/*
 * Fills one shop item from the static chat tables and handles its purchase. Pay comes first, and a
 * false result stops before anything is recorded or shown as owned. The buy methods use the index
 * stored by fillData, so that must run before them.
 */
#include "menu/ChatShopController.h"

#include "account/MyPlayerData.h"
#include "account/PlayFabManager.h"
#include "account/StaticStrings.h"
#include "engine/core/GameObject.h"
#include "engine/ui/Text.h"
#include "match/GameManager.h"

namespace dc {

void ChatShopController::fillData(int packIndex) {
    index = packIndex;
    ShowPrice(StaticStrings::chatPrices.at(index));
    if (chatName) chatName->text = StaticStrings::chatNames.at(index);
    const auto& phrases = StaticStrings::chatMessagesExtended.at(index);
    for (std::size_t j = 0; j < bubbles.size(); ++j) {
        if (!bubbles[j]) continue;
        // Bubbles beyond the pack's phrase count are hidden, and their text is left alone.
        bubbles[j]->SetActive(j < phrases.size());
        if (j >= phrases.size()) continue;
        if (Text* text = bubbles[j]->GetComponentInChildren<Text>(true)) text->text = phrases[j];
    }
    ShowOwnedIf(LocalPlayerData().GetChats());
}

void ChatShopController::buyChat() {
    if (!Pay()) return;
    GameManager::Instance().playfabManager->updateBoughtChats(index);
    ShowOwned(true);
}

void ChatShopController::buyEmoji() {
    if (!Pay()) return;
    GameManager::Instance().playfabManager->UpdateBoughtEmojis(index);
    ShowOwned(false);
}

} // namespace dc
