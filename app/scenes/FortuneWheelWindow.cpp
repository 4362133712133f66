/*
 * Builds the fortune wheel's disc, labels and buttons and hands them to a FortuneWheelManager,
 * which runs the spins. The prize table drives everything: each entry becomes a sector with a
 * place on the disc, a label, a weight and a reward callback. The callbacks need the manager, so
 * sectors are laid out first, completed once it exists and then moved into it. A FortuneWheelTimer
 * on the same window gets a pointer to the manager.
 */
#include "app/scenes/FortuneWheelWindow.h"

#include "app/scenes/SceneArt.h"
#include "app/scenes/SceneParts.h"
#include "engine/core/GameObject.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "menu/FortuneWheelManager.h"
#include "menu/FortuneWheelTimer.h"

#include <cmath>
#include <numbers>
#include <string>

namespace dc {

namespace {

using namespace scene;

// One stop of the wheel: the coins it pays and its share of the draw. The weights need no fixed
// total; those below add up to 526, of which the jackpot of 5000 holds 1.
struct Prize {
    int coins;
    int weight;
};
// Clockwise from the first stop; the jackpot is rare but can be won.
constexpr Prize kPrizes[] = {{100, 100}, {250, 80},  {50, 100}, {500, 40},
                             {150, 100}, {1000, 15}, {200, 90}, {5000, 1}};

// Used in turn by sector index; with an even number of sectors the last and the first also differ
// in colour.
const Color kSectorColors[] = {Color::FromBytes(236, 140, 30), Color::FromBytes(47, 107, 223)};
const Color kGold = Color::FromBytes(255, 214, 64);

} // namespace

void BuildFortuneWheelContents(GameObject& window, SceneArt& art) {
    GameObject& circle = Child("Circle", window, {0, 60}, {460, 460});
    AddImage(circle, art, "disc").color = Color::FromBytes(52, 34, 100);
    std::vector<FortuneWheelSector> sectors;
    constexpr int kCount = static_cast<int>(std::size(kPrizes));
    constexpr float kRadius = 160;
    for (int i = 0; i < kCount; ++i) {
        // The pointer is at the top: sector i is there when the wheel has turned by its angle.
        const float angle = FortuneWheelManager::SectorAngle(i, kCount);
        // Sine gives x and cosine gives y, so angles run clockwise from the top: 0 puts the centre
        // at (0, 160) and 90 at (160, 0). With a radius of 160 and a half width of 55 a sector
        // ends at 215, inside the disc's 230.
        const float radians = angle * std::numbers::pi_v<float> / 180;
        GameObject& sector = Child("Sector" + std::to_string(i), circle,
                                   {kRadius * std::sin(radians), kRadius * std::cos(radians)}, {110, 110});
        AddImage(sector, art, "disc").color = kSectorColors[i % 2];
        // Turned back by its own angle, so the wheel's turn cancels it and the number stands
        // upright under the pointer.
        sector.transform().rotationZ = -angle;
        Text& value = AddLabel(sector, "", 30);
        value.color = Color::white();
        value.fontStyle = FontStyle::Bold;
        // The callback is left empty here, as the manager it has to call does not exist yet.
        sectors.push_back({&value, std::to_string(kPrizes[i].coins), kPrizes[i].weight, {}});
    }
    AddImage(Child("Hub", circle, {}, {90, 90}), art, "coin");
    // The disc's top edge is at 60 + 230 = 290 and the pointer reaches down to 280, so it overlaps
    // the rim by 10.
    GameObject& pointer = Child("Pointer", window, {0, 310}, {60, 60}); // the arrow points down
    AddImage(pointer, art, "arrow").color = kGold;

    auto& wheel = window.AddComponent<FortuneWheelManager>();
    for (int i = 0; i < kCount; ++i) {
        const int coins = kPrizes[i].coins;
        // The amount is captured by value because the callback outlives this loop.
        sectors[i].RewardCallback = [&wheel, coins] { wheel.RewardCoins(coins); };
    }
    // Must follow the loop above: the move empties the local list, and callbacks set afterwards
    // would not reach the manager.
    wheel.Sectors = std::move(sectors);
    wheel.Circle = &circle;
    wheel.CountText = &AddText(Child("CountText", window, {0, -195}, {300, 40}), "", 28);
    // While the day's free spins are used: how long until they come back at midnight.
    GameObject& free = Child("FreeTurnIndicator", window, {0, -235}, {400, 36});
    AddText(free, "FREE SPIN READY", 24).color = Color::FromBytes(46, 160, 90);
    wheel.FreeTurnIndicator = &free;
    GameObject& timer = Child("TimeToFreeTurnIndicator", window, {0, -235}, {440, 36});
    AddText(Child("Label", timer, {-80, 0}, {240, 36}), "FREE SPINS IN", 24);
    wheel.timeToFreeText = &AddText(Child("Text", timer, {110, 0}, {170, 36}), "", 26);
    wheel.timeToFreeText->fontStyle = FontStyle::Bold;
    // Shares its place with the free spin label, so only one of the two may show; the label is the
    // one visible at first.
    timer.SetActive(false);
    wheel.TimeToFreeTurnIndicator = &timer;
    wheel.CurrentCoinsText = &AddText(Child("CurrentCoinsText", window, {-150, 370}, {200, 50}), "", 32);
    wheel.DeltaCoinsText = &AddText(Child("DeltaCoinsText", window, {150, 370}, {200, 50}), "", 32);
    wheel.DeltaCoinsText->color = kGold;

    // The click handlers copy this pointer, since they run long after the local names here are
    // gone.
    FortuneWheelManager* manager = &wheel;
    // Makes the three buttons that share one spot at (0, -300), all with the same click handler;
    // they differ in name, label and colour.
    const auto spinButton = [&](const std::string& name, const std::string& label,
                                Color color) -> GameObject& {
        return TextButton(
            name, window, art, {0, -300}, {320, 90}, label, [manager] { manager->TurnWheelButtonClick(); },
            color);
    };
    wheel.FreeTurnButton =
        spinButton("FreeTurnButton", "SPIN FREE", Color::FromBytes(46, 160, 90)).GetComponent<Button>();
    wheel.WatchTurnButton =
        spinButton("WatchTurnButton", "WATCH & SPIN", Color::FromBytes(236, 140, 30)).GetComponent<Button>();
    GameObject& max = spinButton("MaxTurnButton", "BACK TOMORROW", Color::FromBytes(120, 120, 140));
    // It carries the spin handler like the others, so being not interactable is what keeps a click
    // from starting a spin.
    max.GetComponent<Button>()->interactable = false;
    wheel.MaxTurnButton = &max;
    // Offered once the day's ten are used; its image is tinted white or half clear.
    GameObject& paid = TextButton(
        "PaidTurnButton", window, art, {0, -390}, {320, 70}, "SPIN FOR " + std::to_string(wheel.TurnCost),
        [manager] { manager->TurnWheelButtonClick(); }, Color::white());
    // Dark text, because the button behind it is white and not coloured like the other three.
    paid.FindChild("Text")->GetComponent<Text>()->color = Color::FromBytes(52, 34, 100);
    // Hidden until it is offered. Its label took TurnCost at building time, so a later change of
    // the cost does not alter the text by itself.
    paid.SetActive(false);
    wheel.PaidTurnButton = paid.GetComponent<Button>();
    window.AddComponent<FortuneWheelTimer>().wheel = &wheel;
}

} // namespace dc
