/*
 * Checks the prize wheel in two layers. The pick, angle and easing functions are static and run on
 * their own, with many seeded draws compared to the expected share. The other tests run a whole
 * wheel inside a World on a virtual clock: SetUp wires the buttons, the texts and weights that
 * force the second sector, Spin presses and runs frames until the spin is counted, and the tests
 * then read the shown button, the prefs, the account coins or the notifications. Tests of days and
 * timers also shift the wall clock, and the last two add a FortuneWheelTimer to the wheel.
 */
#include "account/MyPlayerData.h"
#include "account/PlayFabManager.h"
#include "engine/core/GameObject.h"
#include "engine/core/PlayerPrefs.h"
#include "engine/core/Random.h"
#include "engine/core/Ticks.h"
#include "engine/core/World.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "match/GameManager.h"
#include "menu/FortuneWheelManager.h"
#include "menu/FortuneWheelTimer.h"
#include "platform/notify/LocalNotifications.h"

#include <cmath>
#include <gtest/gtest.h>
#include <memory>

namespace dc {
namespace {

// Sectors with these weights and no reward callback; SetUp adds one where a prize is needed.
std::vector<FortuneWheelSector> Weights(std::initializer_list<int> weights) {
    std::vector<FortuneWheelSector> sectors;
    for (int weight : weights)
        sectors.push_back({nullptr, "100", weight, {}});
    return sectors;
}

TEST(FortuneWheelPick, EverySectorWinsItsWeightOverTheTotal) {
    struct Case {
        std::vector<int> weights;
    };
    // The last set has a zero weight between two equal ones: its expected count is 0 and its
    // allowed spread only 1.
    const Case cases[] = {{{100, 100, 100}}, {{100, 80, 100, 40, 100, 15, 90, 1}}, {{1, 1}}, {{5, 0, 5}}};
    constexpr int kPicks = 100'000;
    for (const Case& c : cases) {
        std::vector<FortuneWheelSector> sectors;
        int total = 0;
        for (int weight : c.weights) {
            sectors.push_back({nullptr, "100", weight, {}});
            total += weight;
        }
        // The fixed seed is meant to give the same draws on each run, so a pass or a failure can
        // be repeated.
        Random random(7);
        std::vector<int> wins(sectors.size());
        for (int i = 0; i < kPicks; ++i)
            ++wins[FortuneWheelManager::PickSector(sectors, random)];
        for (std::size_t i = 0; i < sectors.size(); ++i) {
            // For weight 5 of 10, 50,000 wins are expected within about 792; for weight 1 of 526,
            // about 190 within about 70. The added 1 keeps the tolerance above zero for a weight
            // of 0.
            const double expected = double(kPicks) * c.weights[i] / total;
            // Five standard deviations of a binomial count: a real bias shows, chance does not.
            const double spread = 5 * std::sqrt(expected * (1 - double(c.weights[i]) / total)) + 1;
            EXPECT_NEAR(wins[i], expected, spread) << "sector " << i << " of " << c.weights.size();
        }
    }
}

TEST(FortuneWheelPick, ALastSectorOfWeightOneIsChosenAboutOnceInTotalPicks) {
    const auto sectors = Weights({100, 80, 100, 40, 100, 15, 90, 1}); // total 526
    Random random(11);
    int last = 0;
    constexpr int kRounds = 200; // 200 × total picks: about 200 wins expected
    for (int i = 0; i < 526 * kRounds; ++i)
        last += FortuneWheelManager::PickSector(sectors, random) == 7;
    // 105,200 picks at 1 in 526 give about 200 wins. Bounds of half and double leave wide room for
    // chance, yet fail if the last sector is out of reach or favoured.
    EXPECT_GT(last, kRounds / 2);
    EXPECT_LT(last, kRounds * 2);
}

TEST(FortuneWheelPick, SectorAnglesAndEasing) {
    EXPECT_EQ(FortuneWheelManager::SectorAngle(0, 8), 45);
    EXPECT_EQ(FortuneWheelManager::SectorAngle(7, 8), 360);
    EXPECT_EQ(FortuneWheelManager::SectorAngle(1, 7), 102); // 360 / 7 is 51 in whole degrees
    EXPECT_EQ(FortuneWheelManager::Eased(0), 0);
    // Half the time is half the way, because the curve is symmetric about its middle.
    EXPECT_FLOAT_EQ(FortuneWheelManager::Eased(2), 0.5f);
    EXPECT_EQ(FortuneWheelManager::Eased(4), 1);
}

// A menu wheel on the virtual clock, with the local record loaded and a manager that writes it.
class FortuneWheel : public ::testing::Test {
protected:
    void SetUp() override {
        options.logToConsole = false;
        world = std::make_unique<World>(options);
        scope = std::make_unique<World::Scope>(*world);
        GameObject& managerObject = GameObject::Create("PlayFabManager");
        manager = &managerObject.AddComponent<PlayFabManager>();
        // Records each call of the effect, so tests can tell a gain from a zero prize.
        manager->coinFlyEffect = [this](int coins) { flownCoins.push_back(coins); };
        LocalPlayerData().data =
            UserDataMap{{"Coins", {"0", "", "Public"}}, {"FortuneWheelLastFreeTime", {"0", "", "Public"}}};

        GameObject& holder = GameObject::Create("FortuneWheelWindow");
        // Inactive until its fields are set, so that Awake and OnEnable find the buttons and texts
        // when the holder is switched on below.
        holder.SetActive(false);
        wheel = &holder.AddComponent<FortuneWheelManager>();
        wheel->FreeTurnButton = &MakeButton("FreeTurnButton", holder);
        wheel->WatchTurnButton = &MakeButton("WatchTurnButton", holder);
        wheel->PaidTurnButton = &MakeButton("PaidTurnButton", holder);
        // Init does not touch the paid button, so it has to be hidden here.
        wheel->PaidTurnButton->gameObject().SetActive(false);
        wheel->FreeTurnIndicator = &GameObject::Create("FreeTurnIndicator", &holder);
        wheel->TimeToFreeTurnIndicator = &GameObject::Create("TimeToFreeTurnIndicator", &holder);
        wheel->TimeToFreeTurnIndicator->SetActive(false);
        wheel->timeToFreeText = &wheel->TimeToFreeTurnIndicator->AddComponent<Text>();
        wheel->NextFreeTurnTimerText =
            &GameObject::Create("NextFreeTurnTimerText", &holder).AddComponent<Text>();
        wheel->MaxTurnButton = &GameObject::Create("MaxTurnButton", &holder);
        wheel->Circle = &GameObject::Create("Circle", &holder);
        wheel->DeltaCoinsText = &GameObject::Create("DeltaCoinsText", &holder).AddComponent<Text>();
        wheel->CurrentCoinsText = &GameObject::Create("CurrentCoinsText", &holder).AddComponent<Text>();
        wheel->CountText = &GameObject::Create("CountText", &holder).AddComponent<Text>();
        // The total is 1, so r is 1; sector 0 leaves the sum at 0 and sector 1 reaches it. Its
        // angle is 120 * 2 = 240.
        wheel->Sectors = Weights({0, 1, 0}); // always the second sector, at 240 degrees
        // The callback reads reward when the spin ends, so a test can change the prize between
        // spins.
        for (FortuneWheelSector& sector : wheel->Sectors)
            sector.RewardCallback = [this] { wheel->RewardCoins(reward); };
        // Answers inside the call, so a press on the watch button has started or refused the spin
        // by the time it returns.
        wheel->showVideo = [this](std::function<void(bool)> done) {
            ++videos;
            done(videoCompletes);
        };
        holder.SetActive(true);
        world->tick();
    }

    void TearDown() override {
        // The player record is not part of the world; a fresh one keeps this test's coins from
        // reaching the next.
        LocalPlayerData() = MyPlayerData();
        // The scope was made from the world, so it goes first.
        scope.reset();
        world.reset();
    }

    static Button& MakeButton(const std::string& name, GameObject& parent) {
        GameObject& button = GameObject::Create(name, &parent);
        button.AddComponent<Image>();
        return button.AddComponent<Button>();
    }

    // Presses the spin button and runs frames until the spin is counted.
    void Spin() {
        wheel->TurnWheelButtonClick();
        // 4 seconds of turning and the 1 second before the spin is counted, with half a second to
        // spare.
        world->advance(FortuneWheelManager::kSpinSeconds + 1.5);
    }

    // The paid button is left out of the answer, so it may be visible beside "max".
    std::string Shown() const {
        if (wheel->FreeTurnButton->gameObject().activeSelf()) return "free";
        if (wheel->WatchTurnButton->gameObject().activeSelf()) return "watch";
        if (wheel->MaxTurnButton->activeSelf()) return "max";
        return "none";
    }

    WorldOptions options;
    std::unique_ptr<World> world;
    std::unique_ptr<World::Scope> scope;
    PlayFabManager* manager = nullptr;
    FortuneWheelManager* wheel = nullptr;
    std::vector<int> flownCoins;
    int reward = 100;
    int videos = 0;
    bool videoCompletes = true;
};

// Each row is the state before a press. The count text falls by one per finished spin, and the
// button changes once 2 and then 10 spins are counted.
TEST_F(FortuneWheel, TwoFreeSpinsThenEightVideosThenTheMaximum) {
    struct Step {
        const char* before; // the button shown before the press
        const char* count;
    };
    const Step steps[] = {{"free", "(10/10)"}, {"free", "(9/10)"},  {"watch", "(8/10)"}, {"watch", "(7/10)"},
                          {"watch", "(6/10)"}, {"watch", "(5/10)"}, {"watch", "(4/10)"}, {"watch", "(3/10)"},
                          {"watch", "(2/10)"}, {"watch", "(1/10)"}};
    for (std::size_t i = 0; i < std::size(steps); ++i) {
        EXPECT_EQ(Shown(), steps[i].before) << "spin " << i + 1;
        EXPECT_EQ(wheel->CountText->text, steps[i].count) << "spin " << i + 1;
        Spin();
    }
    EXPECT_EQ(videos, 8);
    EXPECT_EQ(LocalPlayerData().GetCoins(), 10 * reward);
    // The eleventh finds the maximum; without paid spins pressing does nothing.
    EXPECT_EQ(Shown(), "max");
    EXPECT_EQ(wheel->CountText->text, "(0/10)");
    // The ten wins left 1000 coins, enough for a paid spin, so paid spins must be off for the
    // press to do nothing.
    wheel->IsPaidTurnEnabled = false;
    wheel->TurnWheelButtonClick();
    EXPECT_FALSE(wheel->isSpinning());
    EXPECT_EQ(videos, 8);
}

TEST_F(FortuneWheel, AnUnfinishedVideoLeavesTheCountAndReenablesTheButton) {
    Spin();
    Spin();
    videoCompletes = false;
    // The video reports false, so TurnWheel is not called and only the two free spins count.
    wheel->TurnWheelButtonClick();
    EXPECT_FALSE(wheel->isSpinning());
    EXPECT_TRUE(wheel->WatchTurnButton->interactable);
    EXPECT_EQ(wheel->spinsLeftToday(), 8);
}

TEST_F(FortuneWheel, LocalMidnightGivesTheTenSpinsBack) {
    for (int i = 0; i < 10; ++i)
        Spin();
    ASSERT_EQ(Shown(), "max");
    const std::int64_t untilMidnight = LocalMidnightTicks() + TicksPerDay - NowTicks();
    // The shift is in nanoseconds and a tick is 100 of them, hence the factor.
    world->ShiftWallClock(untilMidnight * 100 + 1'000'000'000); // one second into the next day
    // Switching the window off and on runs OnEnable and so Init, which finds another midnight in
    // the prefs and clears the count.
    wheel->gameObject().SetActive(false);
    wheel->gameObject().SetActive(true); // shown again
    EXPECT_EQ(wheel->CountText->text, "(10/10)");
    EXPECT_EQ(Shown(), "free");
}

TEST_F(FortuneWheel, TheSpinEasesForFourSecondsAndTheNextStartsWhereItEnded) {
    wheel->TurnWheelButtonClick();
    world->advance(2.0);
    EXPECT_NEAR(wheel->Circle->transform().rotationZ, (1800 + 240) / 2.0, 1.0); // eased half-way
    // Takes the spin to 4.5 seconds: the wheel has stopped, but the second before the delta is
    // hidden is not over.
    world->advance(2.5);
    EXPECT_FALSE(wheel->isSpinning());
    EXPECT_EQ(wheel->Circle->transform().rotationZ, 240); // 1800 + 240, within one turn
    EXPECT_EQ(wheel->startAngle(), 240);
    EXPECT_EQ(wheel->DeltaCoinsText->text, "+100");
    // Lets the spin be counted and Init run before the next press.
    world->advance(1.5);

    wheel->TurnWheelButtonClick();
    world->advance(1.0 / 60);
    // One frame of easing over 1800 degrees moves the wheel about 0.001 degrees, so a jump back to
    // 0 would show.
    EXPECT_NEAR(wheel->Circle->transform().rotationZ, 240, 0.5);
}

TEST_F(FortuneWheel, RewardsFlyCoinsAndZeroOnlyShowsTheDelta) {
    reward = 500;
    Spin();
    EXPECT_EQ(LocalPlayerData().GetCoins(), 500);
    EXPECT_EQ(flownCoins, std::vector<int>{7});
    EXPECT_EQ(wheel->CurrentCoinsText->text, "1500"); // the wheel's own counter
    reward = 0;
    wheel->TurnWheelButtonClick();
    // Past the stop, but within the second in which the delta is still visible.
    world->advance(4.1);
    EXPECT_EQ(wheel->DeltaCoinsText->text, "+0");
    EXPECT_TRUE(wheel->DeltaCoinsText->gameObject().activeSelf());
    EXPECT_EQ(flownCoins.size(), 1u);
}

TEST_F(FortuneWheel, APaidSpinCostsItsPriceAndCountsOnce) {
    for (int i = 0; i < 10; ++i)
        Spin();
    // Exactly the price, the least that lets the press start a paid spin.
    LocalPlayerData().data->at("Coins").Value = "300";
    reward = 0;
    wheel->TurnWheelButtonClick();
    EXPECT_TRUE(wheel->isSpinning());
    EXPECT_EQ(LocalPlayerData().GetCoins(), 0);
    EXPECT_EQ(wheel->DeltaCoinsText->text, "-300");
    world->advance(6);
    // Ten daily spins and this one. The coroutine begun at the paid start has countSpin false and
    // adds nothing; only the one begun at the finish counts, so the result is 11 and not 12.
    EXPECT_EQ(world->prefs().GetInt("LotteryCount"), 11);
    wheel->TurnWheelButtonClick(); // 0 coins now: nothing
    EXPECT_FALSE(wheel->isSpinning());
}

constexpr std::int64_t kSecond = TicksPerSecond;
constexpr std::int64_t kNanosPerTick = 100;

// Moves the world's wall clock to `hours` after today's local midnight.
void SetTimeOfDay(World& world, double hours) {
    // The midnight is read before the shift, so hours above 24 reach into the next day.
    const auto target = LocalMidnightTicks() + static_cast<std::int64_t>(hours * 3600 * kSecond);
    world.ShiftWallClock((target - NowTicks()) * kNanosPerTick);
}

TEST_F(FortuneWheel, TheTimerRunsFromTheLastFreeSpinAndSchedulesNotificationOne) {
    LocalNotifications& notifications = LocalNotifications::Of(*world);
    const std::int64_t last = NowTicks() - 600 * kSecond;
    world->prefs().SetString("LastFreeTurnTimeTicks", std::to_string(last));
    wheel->TimerMaxHours = 1;
    wheel->TimerMaxSeconds = 5;
    wheel->SetNextFreeTime();
    // The stamp is 600 seconds old, so the free spin is 3005 seconds away, while the notice
    // checked below waits the full 3605.
    EXPECT_EQ(wheel->nextFreeTurnTime(), last + 3605 * kSecond);
    EXPECT_FALSE(wheel->isFreeTurnAvailable());
    ASSERT_EQ(notifications.pending().size(), 1u);
    const LocalNotifications::Notification& notice = notifications.pending()[0];
    EXPECT_EQ(notice.id, 1);
    EXPECT_EQ(notice.title, "Dice Court");
    EXPECT_EQ(notice.message, "Get your FREE fortune spin!");
    EXPECT_NEAR(double(notice.dueTicks - NowTicks()), double(3605 * kSecond), double(kSecond)); // from now

    // Without a stamp the period runs from now; the pending notice is replaced, not doubled.
    wheel->ResetTimer();
    EXPECT_FALSE(world->prefs().HasKey("LastFreeTurnTimeTicks"));
    wheel->SetNextFreeTime();
    EXPECT_NEAR(double(wheel->nextFreeTurnTime() - NowTicks()), double(3605 * kSecond), double(kSecond));
    EXPECT_EQ(notifications.pending().size(), 1u);
}

TEST_F(FortuneWheel, WithNotificationsOffTheTimerCancelsNotificationOneAndSchedulesNothing) {
    LocalNotifications& notifications = LocalNotifications::Of(*world);
    notifications.Schedule(1, 60'000, "Dice Court", "Get your FREE fortune spin!");
    notifications.Schedule(2, 60'000, "", "");       // the video gift's is not the wheel's to cancel
    world->prefs().SetInt("EnableNotifications", 1); // 1 is off
    // The free time is still set; only the notice is left out, and the pending one with id 1 is
    // removed.
    wheel->SetNextFreeTime();
    ASSERT_EQ(notifications.pending().size(), 1u);
    EXPECT_EQ(notifications.pending()[0].id, 2);
}

TEST_F(FortuneWheel, TheFreeTurnTimerShowsWhatIsLeftUntilReady) {
    wheel->ResetTimer();
    wheel->TimerMaxHours = 1;
    wheel->TimerMaxSeconds = 0;
    // Also clears the free flag that Init set; with the flag on, UpdateFreeTurnTimer would return
    // at once and write no text.
    wheel->SetNextFreeTime();
    world->advance(0.99); // a second later, less the real time this test takes
    wheel->UpdateFreeTurnTimer();
    // A little over 3599 seconds are left, and the fraction is dropped.
    EXPECT_EQ(wheel->timeToFreeText->text, "00:59:59");
    EXPECT_EQ(wheel->NextFreeTurnTimerText->text, "00:59:59");
    EXPECT_TRUE(wheel->TimeToFreeTurnIndicator->activeSelf());
    EXPECT_FALSE(wheel->FreeTurnIndicator->activeSelf());

    world->ShiftWallClock(3598LL * 1'000'000'000); // one second and a little left
    wheel->UpdateFreeTurnTimer();
    EXPECT_EQ(wheel->timeToFreeText->text, "00:00:01");
    EXPECT_FALSE(wheel->isFreeTurnAvailable());

    world->ShiftWallClock(500'000'000); // under a second left counts as ready
    wheel->UpdateFreeTurnTimer();
    EXPECT_EQ(wheel->NextFreeTurnTimerText->text, "Ready!");
    EXPECT_EQ(wheel->timeToFreeText->text, "00:00:01"); // the hidden indicator keeps its last time
    EXPECT_TRUE(wheel->FreeTurnIndicator->activeSelf());
    EXPECT_FALSE(wheel->TimeToFreeTurnIndicator->activeSelf());
    EXPECT_TRUE(wheel->isFreeTurnAvailable());
}

TEST_F(FortuneWheel, ShowTurnButtonsOffersTheFreeOrThePaidSpin) {
    struct Case {
        const char* what;
        bool freeAvailable;
        bool paidEnabled;
        int coins;
        bool spinning;
        const char* shown; // "free" or "paid"
        bool interactable;
    };
    const Case cases[] = {
        {"a free spin", true, true, 0, false, "free", true},
        {"no paid spins", false, false, 1000, false, "free", false},
        {"the price exactly", false, true, 300, false, "paid", true},
        {"one coin short", false, true, 299, false, "paid", false},
        {"while spinning", false, true, 1000, true, "paid", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        wheel->Init(); // count 0: a free spin
        // ShowFreeTurnButton does not hide the paid button, so a case must not inherit a visible
        // one from the case before.
        wheel->PaidTurnButton->gameObject().SetActive(false);
        // Called here because it clears the free flag, which Init has just set.
        if (!c.freeAvailable) wheel->SetNextFreeTime();
        // Turns _isStarted on, which alone keeps the paid button off although 1000 coins would pay
        // for it.
        if (c.spinning) wheel->TurnWheelForCoins();
        wheel->IsPaidTurnEnabled = c.paidEnabled;
        LocalPlayerData().data->at("Coins").Value = std::to_string(c.coins);
        wheel->ShowTurnButtons();
        Button* shown = std::string(c.shown) == "free" ? wheel->FreeTurnButton : wheel->PaidTurnButton;
        Button* other = shown == wheel->FreeTurnButton ? wheel->PaidTurnButton : wheel->FreeTurnButton;
        EXPECT_TRUE(shown->gameObject().activeSelf());
        EXPECT_FALSE(other->gameObject().activeSelf());
        EXPECT_EQ(shown->interactable, c.interactable);
        const Color expected{1, 1, 1, c.interactable ? 1.f : 0.5f};
        EXPECT_EQ(shown->gameObject().GetComponent<Image>()->color, expected);
        world->advance(FortuneWheelManager::kSpinSeconds + 1.5); // any spin ends
    }
}

TEST_F(FortuneWheel, OnceTheFreeSpinsAreUsedTheTimerCountsToMidnightWhenTheyReturn) {
    // An hour before midnight leaves room for all eleven spins, 5.5 seconds each, on the same day.
    SetTimeOfDay(*world, 23);
    wheel->gameObject().AddComponent<FortuneWheelTimer>().wheel = wheel;
    world->tick();
    EXPECT_FALSE(wheel->TimeToFreeTurnIndicator->activeSelf()); // free spins left: no timer
    Spin();
    Spin();
    world->tick();
    const std::int64_t midnight = LocalMidnightTicks() + TicksPerDay;
    EXPECT_NEAR(double(wheel->nextFreeTurnTime()), double(midnight), double(kSecond));
    EXPECT_TRUE(wheel->TimeToFreeTurnIndicator->activeSelf());
    EXPECT_EQ(wheel->timeToFreeText->text.substr(0, 5), "00:59"); // about 59:48 left
    EXPECT_EQ(Shown(), "watch");
    LocalNotifications& notifications = LocalNotifications::Of(*world);
    ASSERT_EQ(notifications.pending().size(), 1u);
    EXPECT_EQ(notifications.pending()[0].id, 1);
    EXPECT_NEAR(double(notifications.pending()[0].dueTicks), double(midnight), 10.0 * kSecond);

    for (int i = 0; i < 8; ++i)
        Spin();
    world->tick();
    EXPECT_EQ(Shown(), "max"); // and the paid spin beside it, for 1000 coins won
    EXPECT_TRUE(wheel->PaidTurnButton->gameObject().activeSelf());
    EXPECT_TRUE(wheel->PaidTurnButton->interactable);
    Spin(); // paid
    // 1000 won, 300 paid and 100 won again make 800.
    EXPECT_EQ(LocalPlayerData().GetCoins(), 10 * reward - 300 + reward);
    EXPECT_EQ(notifications.pending().size(), 1u); // armed once a day

    SetTimeOfDay(*world, 24 + 1.0 / 120); // 30 seconds into the next day
    world->tick();
    world->tick();
    EXPECT_EQ(Shown(), "free");
    EXPECT_EQ(wheel->CountText->text, "(10/10)");
    EXPECT_FALSE(wheel->PaidTurnButton->gameObject().activeSelf());
    EXPECT_TRUE(wheel->FreeTurnIndicator->activeSelf());
    EXPECT_FALSE(wheel->TimeToFreeTurnIndicator->activeSelf());
    // The notice armed for midnight has come due with the shift of the clock.
    ASSERT_EQ(notifications.shown().size(), 1u);
    EXPECT_EQ(notifications.shown()[0].id, 1);
}

TEST_F(FortuneWheel, AStampOfAnotherDayLetsTheTimerCountFromNowToMidnight) {
    // Still the day that Init wrote to the prefs in SetUp, so the count of 2 set below survives
    // the next Init.
    SetTimeOfDay(*world, 20);
    world->prefs().SetInt("LotteryCount", 2); // today's, as the fixture's first Init dated it
    // A stamp from a day long past must not pull the free time away from the coming midnight.
    world->prefs().SetString("LastFreeTurnTimeTicks", "0");
    wheel->Init();
    wheel->gameObject().AddComponent<FortuneWheelTimer>().wheel = wheel;
    world->tick();
    world->tick();
    const std::int64_t midnight = LocalMidnightTicks() + TicksPerDay;
    EXPECT_NEAR(double(wheel->nextFreeTurnTime()), double(midnight), double(kSecond));
    // Just under four hours remain from 20:00, so the text has already dropped below 04:00.
    EXPECT_EQ(wheel->timeToFreeText->text.substr(0, 5), "03:59");
    LocalNotifications& notifications = LocalNotifications::Of(*world);
    ASSERT_EQ(notifications.pending().size(), 1u);
    EXPECT_NEAR(double(notifications.pending()[0].dueTicks), double(midnight), double(kSecond));
}

} // namespace
} // namespace dc
