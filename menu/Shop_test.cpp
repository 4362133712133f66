/*
 * Runs the chat and emoji shops end to end: the lists are built from item prefabs, packs are
 * bought, and then the local record, the items' owned state and the dialog are checked. A test
 * calls Load before OpenShop, because the items show their owned state from the record while the
 * lists are built, and afterwards reaches single items through Chat and Emoji. The fixture's raw
 * pointers refer to objects of its world, so they are valid only until TearDown.
 */
#include "account/MyPlayerData.h"
#include "account/PlayFabManager.h"
#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/Sprite.h"
#include "engine/ui/Text.h"
#include "match/GameManager.h"
#include "match/StaticGameVariablesController.h"
#include "menu/AddChatBubbles.h"
#include "menu/ChatShopController.h"
#include "menu/EmojiShopController.h"

#include <gtest/gtest.h>
#include <memory>

namespace dc {
namespace {

// A menu's shop lists on the virtual clock, with the local record loaded and a manager that
// writes it.
class Shop : public ::testing::Test {
protected:
    // ShopItem::Pay refuses a purchase without a manager, hence the PlayFabManager object. The
    // closing tick lets the new components start before a test loads its record.
    void SetUp() override {
        options.logToConsole = false;
        world = std::make_unique<World>(options);
        scope = std::make_unique<World::Scope>(*world);
        GameObject::Create("PlayFabManager").AddComponent<PlayFabManager>();
        GameObject& tablesObject = GameObject::Create(StaticGameVariablesController::kElementName);
        tables = &tablesObject.AddComponent<StaticGameVariablesController>();
        tables->emojiPerPack = 3;
        // Each slot gets its own sprite, so that comparing pointers later tells which pack an item
        // shows.
        for (int i = 0; i < tables->emojiPerPack * tables->packsCount; ++i)
            tables->emoji.push_back(Sprite::Create("emoji-" + std::to_string(i), 0, 0, {}));
        dialog = &GameObject::Create("NotEnoughCoinsDialog");
        // Hidden at first, so that an active dialog can only come from a refused purchase.
        dialog->SetActive(false);
        GameManager::Instance().dialog = dialog;
        world->tick();
    }

    void TearDown() override {
        // The record and the dialog pointer are cleared so that the next test does not begin with
        // them; the dialog object goes with this world. The scope is released before the world it
        // was made from.
        LocalPlayerData() = MyPlayerData();
        GameManager::Instance().dialog = nullptr;
        scope.reset();
        world.reset();
    }

    // Replaces the cached data directly, without a purchase or a request. A key left out is really
    // missing, which the last test relies on.
    void Load(UserDataMap record) { LocalPlayerData().data = std::move(record); }

    // Wires up the parts that both kinds of item inherit. The price text sits on the price group
    // itself, so hiding the group hides the price too.
    static void AddItemParts(ShopItem& item, GameObject& object) {
        item.priceGroup = &GameObject::Create("Price", &object);
        item.priceText = &item.priceGroup->AddComponent<Text>();
        item.chatName = &GameObject::Create("Name", &object).AddComponent<Text>();
        GameObject& button = GameObject::Create("BuyButton", &object);
        item.button = &button.AddComponent<Button>();
        item.buttonText = &GameObject::Create("Text", &button).AddComponent<Text>();
    }

    ChatShopController& ChatItem(GameObject& container) {
        GameObject& object = GameObject::Create("ChatPack", &container);
        auto& item = object.AddComponent<ChatShopController>();
        AddItemParts(item, object);
        // Each bubble carries its text on a child object, which is why the phrase check searches
        // with GetComponentInChildren.
        for (int j = 0; j < 6; ++j) {
            GameObject& bubble = GameObject::Create("Bubble", &object);
            GameObject::Create("Text", &bubble).AddComponent<Text>();
            item.bubbles.push_back(&bubble);
        }
        return item;
    }

    EmojiShopController& EmojiItem(GameObject& container) {
        GameObject& object = GameObject::Create("EmojiPack", &container);
        auto& item = object.AddComponent<EmojiShopController>();
        AddItemParts(item, object);
        item.parent = &GameObject::Create("Emoji", &object);
        // Puts one image per sprite under the given parent, so the number and order of its
        // children show which sprites the item asked for.
        item.emojiPrefab = [](GameObject& parent, std::shared_ptr<Sprite> sprite) {
            GameObject::Create("EmojiImage", &parent).AddComponent<Image>().sprite = std::move(sprite);
        };
        return item;
    }

    // Builds both lists the way the shop does when it starts.
    void OpenShop() {
        GameObject& shop = GameObject::Create("Shop");
        auto& chats = shop.AddComponent<AddChatBubbles>();
        chats.container = &GameObject::Create("ChatList", &shop);
        chats.itemPrefab = [this](GameObject& container) -> ChatShopController& {
            return ChatItem(container);
        };
        auto& emoji = shop.AddComponent<AddEmojiBubbles>();
        emoji.container = &GameObject::Create("EmojiList", &shop);
        emoji.itemPrefab = [this](GameObject& container) -> EmojiShopController& {
            return EmojiItem(container);
        };
        // The containers and prefabs must be set before this tick, which starts both components
        // and fills the lists.
        world->tick();
        // A second OpenShop moves these pointers to its new lists, so Chat and Emoji then return
        // the new items.
        chatList = chats.container;
        emojiList = emoji.container;
    }

    ChatShopController& Chat(int i) { return *chatList->GetChild(i).GetComponent<ChatShopController>(); }
    EmojiShopController& Emoji(int i) { return *emojiList->GetChild(i).GetComponent<EmojiShopController>(); }

    // Matches what ShopItem::ShowOwned sets on the button; the price group is checked separately,
    // because hiding it is optional there.
    static bool Owned(const ShopItem& item) {
        return !item.button->interactable && item.buttonText->text == "Owned";
    }

    WorldOptions options;
    std::unique_ptr<World> world;
    std::unique_ptr<World::Scope> scope;
    StaticGameVariablesController* tables = nullptr;
    GameObject* dialog = nullptr;
    GameObject* chatList = nullptr;
    GameObject* emojiList = nullptr;
};

TEST_F(Shop, ListsEveryPackWithItsPriceNameAndPhrases) {
    // The Chats value names packs 3 and 13, each as a number in single quotes.
    Load({{"Coins", {"0", "", "Public"}},
          {"Chats", {";'3';'13'", "", "Public"}},
          {"Emoji", {"", "", "Public"}}});
    OpenShop();
    ASSERT_EQ(chatList->childCount(), 6);
    ASSERT_EQ(emojiList->childCount(), 5);
    EXPECT_EQ(Chat(0).priceText->text, "1000");
    EXPECT_EQ(Chat(1).chatName->text, "Emoticons");
    EXPECT_EQ(Chat(3).bubbles[2]->GetComponentInChildren<Text>()->text, "ROFL");
    EXPECT_TRUE(Owned(Chat(3)));
    EXPECT_FALSE(Chat(3).priceGroup->activeSelf());
    EXPECT_FALSE(Owned(Chat(1))); // "13" holds a 3 and a 1, but neither pack
    EXPECT_EQ(Emoji(0).priceText->text, "1000");
    EXPECT_EQ(Emoji(4).priceText->text, "5000");
    // Emoji item 0 sells sprite pack 1: sprites emojiPerPack … 2 × emojiPerPack − 1.
    GameObject& images = *Emoji(0).parent;
    ASSERT_EQ(images.childCount(), 3);
    // With 3 sprites per pack, pack 1 covers sprites 3, 4 and 5.
    for (int j = 0; j < 3; ++j)
        EXPECT_EQ(images.GetChild(j).GetComponent<Image>()->sprite, tables->emoji[3 + j]);
}

TEST_F(Shop, BuyingWithExactlyThePriceLeavesZeroAndTooFewCoinsOpenTheDialog) {
    // The 1000 coins equal the price of chat pack 0, which tries the balance check at its
    // boundary.
    Load({{"Coins", {"1000", "", "Public"}}, {"Chats", {"", "", "Public"}}, {"Emoji", {"", "", "Public"}}});
    OpenShop();
    Chat(0).buyChat();
    EXPECT_EQ(LocalPlayerData().GetCoins(), 0);
    EXPECT_EQ(LocalPlayerData().GetChats(), ";'0'");
    EXPECT_TRUE(Owned(Chat(0)));
    EXPECT_FALSE(dialog->activeSelf());

    // With 0 coins left, Pay opens the dialog and returns false, so the balance, the pack list and
    // the item must stay as they were.
    Chat(1).buyChat();
    EXPECT_TRUE(dialog->activeSelf());
    EXPECT_EQ(LocalPlayerData().GetCoins(), 0);
    EXPECT_EQ(LocalPlayerData().GetChats(), ";'0'");
    EXPECT_FALSE(Owned(Chat(1)));
}

TEST_F(Shop, ARecordWithoutEmojiStillSellsAndThenBeginsWithError) {
    // This record has no Emoji key at all. Emoji item 1 costs 3000, so 3500 coins leave 500.
    Load({{"Coins", {"3500", "", "Public"}}, {"Chats", {"", "", "Public"}}});
    OpenShop();
    Emoji(1).buyEmoji();
    EXPECT_EQ(LocalPlayerData().GetCoins(), 500);
    // The cache lacks the key, so the write reaches only the back-end; the next load shows it.
    EXPECT_TRUE(Owned(Emoji(1)));
    EXPECT_FALSE(Emoji(1).priceGroup->activeSelf());
    // Puts in the cache what the next load would bring, so that the reopened shop can find pack 1
    // in it.
    LocalPlayerData().data->emplace("Emoji", UserDataRecord{"error;'1'", "", "Public"});
    OpenShop();
    EXPECT_TRUE(Owned(Emoji(1)));
    EXPECT_FALSE(Owned(Emoji(0)));
}

} // namespace
} // namespace dc
