/*
 * Fills the shop's chat and emoji lists, calling the item factory once per pack and then giving
 * each new item its index through fillData; without a container or factory a list stays empty.
 */
#include "menu/AddChatBubbles.h"

#include "account/StaticStrings.h"
#include "engine/core/GameObject.h"
#include "match/StaticGameVariablesController.h"
#include "menu/ChatShopController.h"
#include "menu/EmojiShopController.h"

#include <algorithm>

namespace dc {

void AddChatBubbles::Start() {
    if (!container || !itemPrefab) return;
    for (int i = 0; i < static_cast<int>(StaticStrings::chatNames.size()); ++i) {
        ChatShopController& item = itemPrefab(*container);
        item.fillData(i);
        item.transform().localScale = {1, 1, 1};
    }
}

void AddEmojiBubbles::Start() {
    if (!container || !itemPrefab) return;
    int packsCount = 0;
    if (GameObject* holder = GameObject::Find(StaticGameVariablesController::kElementName))
        if (auto* tables = holder->GetComponent<StaticGameVariablesController>())
            packsCount = tables->packsCount;
    // The price table covers the paid packs; a scene with more packs sells only those.
    const int items = std::min(packsCount - 1, static_cast<int>(StaticStrings::emojisPrices.size()));
    // With packsCount 7 and 5 prices, min(6, 5) gives 5 items. If the tables are not found,
    // packsCount stays 0, the limit is -1 and the loop does not run.
    for (int i = 0; i < items; ++i) {
        EmojiShopController& item = itemPrefab(*container);
        item.fillData(i);
        item.transform().localScale = {1, 1, 1};
    }
}

} // namespace dc
