/*
 * Holds the display and payment steps that the shop items share. Pay decides whether a purchase
 * may go ahead, and ShowOwned puts the item into its final state with the button disabled.
 */
#include "menu/ShopItem.h"

#include "account/MyPlayerData.h"
#include "account/PlayFabManager.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"
#include "match/GameManager.h"

#include <string>

namespace dc {

void ShopItem::ShowPrice(int itemPrice) {
    price = itemPrice;
    if (priceText) priceText->text = std::to_string(price);
}

void ShopItem::ShowOwnedIf(std::string_view packList) {
    if (!packList.empty() && MyPlayerData::IsPackOwned(packList, index)) ShowOwned(true);
}

void ShopItem::ShowOwned(bool hidePrice) {
    if (hidePrice && priceGroup) priceGroup->SetActive(false);
    if (button) button->interactable = false;
    if (buttonText) buttonText->text = "Owned";
}

bool ShopItem::Pay() {
    GameManager& game = GameManager::Instance();
    if (!game.playfabManager) return false; // nothing could record the purchase
    int balance = 0;
    try {
        // A balance that cannot be read raises PlayerDataError, which ends the purchase before any
        // coins are taken.
        balance = LocalPlayerData().GetCoins();
    } catch (const PlayerDataError& error) {
        Debug::LogError(std::string(error.what()) + "; nothing was bought");
        return false;
    }
    // A balance equal to the price is enough: 1000 coins buy a pack for 1000 and leave 0.
    if (balance < price) {
        if (game.dialog) game.dialog->SetActive(true);
        return false;
    }
    // The payment is a coin request with a negative amount.
    game.playfabManager->addCoinsRequest(-price);
    return true;
}

} // namespace dc
