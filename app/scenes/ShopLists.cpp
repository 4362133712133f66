/*
 * Gives each shop panel a list component, a two-column grid to hold the items and a factory that
 * builds one item on request. Both factories go through ShopItemObject, which makes the shared
 * title, price and buy button, and then add their own preview: chat bubbles or an emoji grid. No
 * items are created here; the factories run when the list components call them. They keep a
 * reference to the art, which must therefore outlive them.
 */
#include "app/scenes/ShopLists.h"

#include "app/scenes/SceneArt.h"
#include "app/scenes/SceneParts.h"
#include "engine/core/GameObject.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/LayoutGroup.h"
#include "engine/ui/Text.h"
#include "menu/AddChatBubbles.h"
#include "menu/ChatShopController.h"
#include "menu/EmojiShopController.h"

#include <string>
#include <type_traits>

namespace dc {

namespace {

using namespace scene;

// Two columns with 8 units of spacing and padding take 8 + 280 + 8 + 280 + 8 = 584 units of panel
// width.
constexpr Vector2 kItemSize{280, 176};

GameObject& List(const std::string& name, GameObject& panel) {
    GameObject& list = Child(name, panel, {}, panel.transform().sizeDelta);
    auto& grid = list.AddComponent<GridLayoutGroup>();
    grid.cellSize = kItemSize;
    grid.spacing = {8, 8};
    grid.padding = {8, 8, 8, 8};
    grid.constraint = GridLayoutGroup::Constraint::FixedColumnCount;
    grid.constraintCount = 2;
    return list;
}

// The name on top, the price with its coin and the BUY button at the bottom.
template <typename Item>
Item& ShopItemObject(const std::string& name, GameObject& list, SceneArt& art) {
    // The child count is read before the new object joins the list, so names in an empty list
    // start at 0, as in "ChatPack0".
    GameObject& object = Child(name + std::to_string(list.childCount()), list, {}, kItemSize);
    AddPanel(object, art, Color::white());
    auto& item = object.AddComponent<Item>();
    Text& title = AddText(Child("Name", object, {0, 66}, {260, 34}), "", 24);
    title.color = kInk;
    title.fontStyle = FontStyle::Bold;
    item.chatName = &title;
    item.priceGroup = &Child("Price", object, {-70, -62}, {120, 40});
    AddImage(Child("Coin", *item.priceGroup, {-42, 0}, {32, 32}), art, "coin");
    item.priceText = &AddText(Child("Text", *item.priceGroup, {16, 0}, {84, 36}), "", 24);
    item.priceText->color = kInk;
    Item* shopItem = &item;
    // The item pointer is captured by value, because the press comes long after this function has
    // returned. The branch is chosen at compile time, so each item type needs just its own buy
    // method.
    GameObject& buy = TextButton("BuyButton", object, art, {70, -62}, {120, 44}, "BUY", [shopItem] {
        if constexpr (std::is_same_v<Item, ChatShopController>)
            shopItem->buyChat();
        else
            shopItem->buyEmoji();
    });
    item.button = buy.GetComponent<Button>();
    // Relies on AddLabel naming its child "Text"; renaming it there would break this lookup.
    item.buttonText = buy.FindChild("Text")->GetComponent<Text>();
    return item;
}

ChatShopController& ChatItem(GameObject& list, SceneArt& art) {
    auto& item = ShopItemObject<ChatShopController>("ChatPack", list, art);
    for (int j = 0; j < 6; ++j) {
        // Fills two columns and three rows, left to right. The integer division gives the row: j =
        // 3 lands at (68, 0) and j = 5 at (68, -30).
        GameObject& bubble = Child("Bubble" + std::to_string(j), item.gameObject(),
                                   {j % 2 == 0 ? -68.f : 68.f, 30.f - 30.f * float(j / 2)}, {132, 26});
        // Keeps the bubble picture from catching taps.
        AddImage(bubble, art, "bubble").raycastTarget = false;
        Text& text = AddLabel(bubble, "", 15);
        text.color = kInk;
        item.bubbles.push_back(&bubble);
    }
    return item;
}

EmojiShopController& EmojiItem(GameObject& list, SceneArt& art) {
    auto& item = ShopItemObject<EmojiShopController>("EmojiPack", list, art);
    // Six 40-unit cells with 4-unit gaps take 260 of the 264 units, and two rows take exactly 84,
    // so twelve emoji fit.
    GameObject& images = Child("Emoji", item.gameObject(), {0, 4}, {264, 84});
    auto& grid = images.AddComponent<GridLayoutGroup>();
    grid.cellSize = {40, 40};
    grid.spacing = {4, 4};
    grid.constraint = GridLayoutGroup::Constraint::FixedColumnCount;
    grid.constraintCount = 6;
    item.parent = &images;
    item.emojiPrefab = [&art](GameObject& parent, std::shared_ptr<Sprite> sprite) {
        // "emoji-0" just fills the image until the next line puts in the sprite passed by the
        // caller.
        Image& image = AddImage(Child("EmojiImage", parent, {}, {40, 40}), art, "emoji-0");
        image.sprite = std::move(sprite);
        image.raycastTarget = false;
    };
    return item;
}

} // namespace

void BuildShopLists(GameObject& chatPanel, GameObject& emojiPanel, SceneArt& art) {
    auto& chats = chatPanel.AddComponent<AddChatBubbles>();
    chats.container = &List("ChatList", chatPanel);
    // The explicit reference return type matters: a plain lambda would deduce a value and try to
    // copy the controller.
    chats.itemPrefab = [&art](GameObject& list) -> ChatShopController& { return ChatItem(list, art); };
    auto& emoji = emojiPanel.AddComponent<AddEmojiBubbles>();
    emoji.container = &List("EmojiList", emojiPanel);
    emoji.itemPrefab = [&art](GameObject& list) -> EmojiShopController& { return EmojiItem(list, art); };
}

} // namespace dc
