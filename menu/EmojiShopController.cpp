/*
 * Fills one emoji pack's shop entry with its price, its images and its owned mark, and on a
 * purchase pays first and only then records the pack and marks it owned.
 */
#include "menu/EmojiShopController.h"

#include "account/MyPlayerData.h"
#include "account/PlayFabManager.h"
#include "account/StaticStrings.h"
#include "engine/core/GameObject.h"
#include "match/GameManager.h"
#include "match/StaticGameVariablesController.h"

namespace dc {

void EmojiShopController::fillData(int packIndex) {
    index = packIndex;
    if (GameObject* holder = GameObject::Find(StaticGameVariablesController::kElementName))
        if (auto* tables = holder->GetComponent<StaticGameVariablesController>()) {
            emojiSprites = tables->emoji;
            emojiPerPack = tables->emojiPerPack;
            packsCount = tables->packsCount;
        }
    ShowPrice(StaticStrings::emojisPrices.at(index));
    for (int j = 0; j < emojiPerPack; ++j) {
        // Pack 0 is skipped: with 4 emojis per pack, item 0 shows sprites 4 to 7. Indexes past the
        // end of the list add no image.
        const std::size_t sprite = static_cast<std::size_t>((index + 1) * emojiPerPack + j);
        if (parent && emojiPrefab && sprite < emojiSprites.size()) emojiPrefab(*parent, emojiSprites[sprite]);
    }
    ShowOwnedIf(LocalPlayerData().GetEmoji());
}

void EmojiShopController::buyEmoji() {
    if (!Pay()) return;
    GameManager::Instance().playfabManager->UpdateBoughtEmojis(index);
    ShowOwned(true);
}

} // namespace dc
