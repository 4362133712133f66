/*
 * Runs a prize wheel on a daily allowance kept in the player prefs. Init picks the spin button to
 * show from the day's count, a press starts a spin through TurnWheel, and Update eases the wheel
 * to the drawn sector, calls that sector's reward if it has one and starts the coroutine that
 * counts the spin and calls Init again. The wheel keeps its own coin counter for display, apart
 * from the account's coins, which go through AddCoins. The timer methods share
 * _isFreeTurnAvailable with the daily path, so whichever ran last decides whether a press is free.
 */
#include "menu/FortuneWheelManager.h"

#include "account/MyPlayerData.h"
#include "account/PlayFabManager.h"
#include "account/StaticStrings.h"
#include "ads/AdsManager.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/PlayerPrefs.h"
#include "engine/core/Random.h"
#include "engine/core/Ticks.h"
#include "engine/core/World.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "match/GameManager.h"
#include "menu/Notifications.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <string>

namespace dc {

namespace {

// Holds, as a string, the ticks of the local midnight whose spins kLotteryCount counts.
constexpr const char* kLotteryTime = "LotteryTime";
constexpr const char* kLotteryCount = "LotteryCount";
constexpr const char* kLastFreeTurnTicks = "LastFreeTurnTimeTicks";
constexpr double kCounterSeconds = 0.5;
constexpr int kFreeSpinNotification = 1;

void SetShown(GameObject* object, bool shown) {
    if (object) object->SetActive(shown);
}

void SetShown(Component* part, bool shown) {
    if (part) part->gameObject().SetActive(shown);
}

void SetInteractable(Button* button, bool interactable) {
    if (button) button->interactable = interactable;
}

} // namespace

int FortuneWheelManager::PickSector(const std::vector<FortuneWheelSector>& sectors, Random& random) {
    int total = 0;
    for (const FortuneWheelSector& sector : sectors)
        total += std::max(sector.Probability, 0);
    if (total <= 0) return 0;
    const int r = random.Range(1, total + 1); // 1 … total
    int sum = 0;
    for (std::size_t i = 0; i < sectors.size(); ++i) {
        // Negative weights count as 0 here as in the total, so the running sum ends exactly at the
        // total. With weights 5, 0, 5, r from 1 to 5 gives sector 0 and r from 6 to 10 gives
        // sector 2; sector 1 adds nothing to the sum and cannot be drawn.
        sum += std::max(sectors[i].Probability, 0);
        if (sum >= r) return static_cast<int>(i);
    }
    return 0;
}

float FortuneWheelManager::SectorAngle(int index, int count) {
    // Whole degrees per sector: 7 sectors get 51 each, so index 1 is at 102. The max keeps an
    // empty wheel from dividing by zero.
    return static_cast<float>((360 / std::max(count, 1)) * (index + 1));
}

float FortuneWheelManager::Eased(double seconds) {
    const double t = std::clamp(seconds / kSpinSeconds, 0.0, 1.0);
    // The curve is flat at both ends, so the wheel starts and stops gently: 1 second gives about
    // 0.10, 2 seconds 0.5 and 4 seconds 1.
    return static_cast<float>(t * t * t * (t * (6 * t - 15) + 10));
}

void FortuneWheelManager::Awake() {
    world().log().Info("Fortune wheel awake");
    // The account's stamp replaces the local one, which lastFreeTurnTicks reads.
    world().prefs().SetString(kLastFreeTurnTicks, LocalPlayerData().GetLastFortuneTime());
    _previousCoinsAmount = _currentCoinsAmount;
    if (CurrentCoinsText) CurrentCoinsText->text = std::to_string(_currentCoinsAmount);
    for (FortuneWheelSector& sector : Sectors)
        if (sector.ValueTextObject) sector.ValueTextObject->text = sector.RewardValue;
}

void FortuneWheelManager::Start() {
    if (TimeToFreeTurnIndicator && !timeToFreeText)
        timeToFreeText = TimeToFreeTurnIndicator->GetComponent<Text>();
}

void FortuneWheelManager::OnEnable() {
    SetShown(DeltaCoinsText, false);
    Init();
}

void FortuneWheelManager::ResetDayIfNew() {
    PlayerPrefs& prefs = world().prefs();
    const std::string today = std::to_string(LocalMidnightTicks());
    // Any difference counts as a new day, so a clock set back by a day resets the count too.
    if (prefs.GetString(kLotteryTime) == today) return;
    prefs.SetString(kLotteryTime, today);
    prefs.SetInt(kLotteryCount, 0);
}

int FortuneWheelManager::spinsLeftToday() const {
    return kSpinsPerDay - world().prefs().GetInt(kLotteryCount);
}

bool FortuneWheelManager::freeSpinsUsedToday() const {
    // Compares the date itself because, being const, it does not reset a count left from an
    // earlier day.
    const PlayerPrefs& prefs = world().prefs();
    return prefs.GetString(kLotteryTime) == std::to_string(LocalMidnightTicks()) &&
           prefs.GetInt(kLotteryCount) >= kFreeSpinsPerDay;
}

std::int64_t FortuneWheelManager::lastFreeTurnTicks() const {
    const std::string stamp = world().prefs().GetString(kLastFreeTurnTicks);
    std::int64_t ticks = 0;
    const auto [end, error] = std::from_chars(stamp.data(), stamp.data() + stamp.size(), ticks);
    // The whole string must be a number: 12x is treated as damaged, just like an empty one.
    if (stamp.empty() || error != std::errc() || end != stamp.data() + stamp.size()) return NowTicks();
    return ticks;
}

void FortuneWheelManager::Init() {
    SetShown(FreeTurnButton, false);
    SetShown(WatchTurnButton, false);
    SetShown(MaxTurnButton, false);
    _isFreeTurnAvailable = false;
    _isWatchTurnAvailable = false;
    SetInteractable(FreeTurnButton, true);
    SetInteractable(WatchTurnButton, true);
    // Must come before the count is read, or yesterday's spins would close today's.
    ResetDayIfNew();
    if (CountText) CountText->text = "(" + std::to_string(spinsLeftToday()) + "/10)";
    const int count = world().prefs().GetInt(kLotteryCount);
    if (count < kFreeSpinsPerDay) {
        SetShown(FreeTurnButton, true);
        _isFreeTurnAvailable = true;
    } else if (count < kSpinsPerDay) {
        SetShown(WatchTurnButton, true);
        _isWatchTurnAvailable = true;
    } else {
        SetShown(MaxTurnButton, true);
    }
}

void FortuneWheelManager::TurnWheelButtonClick() {
    if (_isStarted) return; // one spin at a time
    if (_isFreeTurnAvailable) {
        SetInteractable(FreeTurnButton, false);
        TurnWheel(true);
    } else if (_isWatchTurnAvailable) {
        // _isStarted is still false while the video runs, so the button itself is switched off
        // until the result is in.
        SetInteractable(WatchTurnButton, false);
        auto video = showVideo ? showVideo : AdsManager::ShowVideo;
        video([this, alive = std::weak_ptr<int>(lifetime_)](bool completed) {
            // The video can end after the wheel is gone. lifetime_ dies with the wheel, so the
            // callback stops before it touches this.
            if (alive.expired()) return;
            if (completed)
                TurnWheel(true);
            else
                SetInteractable(WatchTurnButton, true);
        });
    } else if (IsPaidTurnEnabled && LocalPlayerData().GetCoins() >= TurnCost) {
        // The account pays here; TurnWheel lowers only the displayed counter.
        AddCoins(-TurnCost);
        TurnWheel(false);
    }
}

void FortuneWheelManager::TurnWheel(bool isFree) {
    world().log().Info("turn wheel");
    _currentLerpRotationTime = 0;
    const int count = static_cast<int>(Sectors.size());
    _finalSector = PickSector(Sectors, world().random());
    // The full turns are added to the target, not to the start angle: from 240 to a sector at 120
    // the wheel travels 1920 - 240 = 1680 degrees.
    _finalAngle = SectorAngle(_finalSector, count) + kFullTurns;
    _isStarted = true;
    // Taken before the price comes off, so that AnimateCounter can run from 1000 down to 700 at
    // the default cost.
    _previousCoinsAmount = _currentCoinsAmount;
    if (isFree) {
        const std::string now = std::to_string(NowTicks());
        world().prefs().SetString(kLastFreeTurnTicks, now);
        LocalPlayerData().UpdateUserData({{MyPlayerData::FortuneWheelLastFreeKey, now}});
    } else {
        _currentCoinsAmount -= TurnCost;
        ShowDelta("-" + std::to_string(TurnCost));
        // Only the finished spin counts against the day's ten.
        StartCoroutine(HideDeltaLater(false));
        StartCoroutine(AnimateCounter());
    }
}

void FortuneWheelManager::Update() {
    if (!_isStarted) return;
    _currentLerpRotationTime += world().time().deltaTime;
    if (_currentLerpRotationTime <= kSpinSeconds && _currentAngle != _finalAngle) {
        SetAngle(_startAngle + (_finalAngle - _startAngle) * Eased(_currentLerpRotationTime));
        return;
    }
    _isStarted = false;
    _currentLerpRotationTime = kSpinSeconds;
    // The next spin starts where this one ended; the wheel reads its angle within one turn.
    _startAngle = std::fmod(_finalAngle, 360.f);
    SetAngle(_startAngle);
    // Without sectors the drawn index 0 fails this test, so the spin ends with no reward but is
    // still counted.
    if (_finalSector < static_cast<int>(Sectors.size()) && Sectors[_finalSector].RewardCallback)
        Sectors[_finalSector].RewardCallback();
    StartCoroutine(HideDeltaLater(true));
}

void FortuneWheelManager::RewardCoins(int awardCoins) {
    _currentCoinsAmount += awardCoins;
    ShowDelta("+" + std::to_string(awardCoins));
    StartCoroutine(AnimateCounter());
    AddCoins(awardCoins); // plays the fly effect for a gain
}

void FortuneWheelManager::SetNextFreeTime() {
    world().log().Info("Next free turn");
    const std::int64_t period = TimerMaxHours * 3600LL + TimerMaxMinutes * 60LL + TimerMaxSeconds;
    _nextFreeTurnTime = lastFreeTurnTicks() + period * TicksPerSecond;
    _isFreeTurnAvailable = false;
    // The notice is due a full period from now, while _nextFreeTurnTime counts from the last
    // stamp; the two agree only when the stamp is fresh.
    RescheduleNotification(world(), kFreeSpinNotification, period * 1000, StaticStrings::notificationTitle,
                           StaticStrings::notificationMessage);
}

void FortuneWheelManager::UpdateFreeTurnTimer() {
    if (_isFreeTurnAvailable) return;
    // The hours, minutes and seconds parts of what is left; whole days are not shown.
    const std::int64_t left = (_nextFreeTurnTime - NowTicks()) / TicksPerSecond;
    const int hours = static_cast<int>(left / 3600 % 24);
    const int minutes = static_cast<int>(left / 60 % 60);
    const int seconds = static_cast<int>(left % 60);
    // The division drops the fraction, and negative parts are below 1 too, so less than a second
    // left and an overdue time both read as ready.
    if (hours < 1 && minutes < 1 && seconds < 1) {
        SetShown(FreeTurnIndicator, true);
        SetShown(TimeToFreeTurnIndicator, false);
        if (NextFreeTurnTimerText) NextFreeTurnTimerText->text = "Ready!";
        _isFreeTurnAvailable = true;
        return;
    }
    SetShown(FreeTurnIndicator, false);
    SetShown(TimeToFreeTurnIndicator, true);
    char text[16];
    std::snprintf(text, sizeof text, "%02d:%02d:%02d", hours, minutes, seconds);
    if (NextFreeTurnTimerText) NextFreeTurnTimerText->text = text;
    if (timeToFreeText) timeToFreeText->text = text;
    _isFreeTurnAvailable = false;
}

void FortuneWheelManager::ShowTurnButtons() {
    if (_isFreeTurnAvailable) {
        ShowFreeTurnButton();
        EnableFreeTurnButton();
    } else if (!IsPaidTurnEnabled) {
        ShowFreeTurnButton();
        DisableFreeTurnButton();
    } else {
        ShowPaidTurnButton();
        SetTurnButton(PaidTurnButton, !_isStarted && LocalPlayerData().GetCoins() >= TurnCost);
    }
}

void FortuneWheelManager::ResetTimer() {
    // With the key gone lastFreeTurnTicks returns now, so the next SetNextFreeTime starts a whole
    // period.
    world().prefs().DeleteKey(kLastFreeTurnTicks);
}

// Leaves the paid button as it is, while ShowPaidTurnButton hides the free one.
void FortuneWheelManager::ShowFreeTurnButton() {
    SetShown(FreeTurnButton, true);
}

void FortuneWheelManager::ShowPaidTurnButton() {
    SetShown(PaidTurnButton, true);
    SetShown(FreeTurnButton, false);
}

void FortuneWheelManager::SetTurnButton(Button* button, bool interactable) {
    if (!button) return;
    button->interactable = interactable;
    if (auto* image = button->gameObject().GetComponent<Image>())
        image->color = {1, 1, 1, interactable ? 1.f : 0.5f};
}

void FortuneWheelManager::SetAngle(float degrees) {
    // Kept even without a Circle, because Update compares it with the target.
    _currentAngle = degrees;
    if (Circle) Circle->transform().rotationZ = degrees;
}

void FortuneWheelManager::ShowDelta(const std::string& text) {
    if (!DeltaCoinsText) return;
    DeltaCoinsText->text = text;
    SetShown(DeltaCoinsText, true);
}

void FortuneWheelManager::AddCoins(int count) {
    if (PlayFabManager* manager = GameManager::Instance().playfabManager) manager->addCoinsRequest(count);
}

Routine FortuneWheelManager::HideDeltaLater(bool countSpin) {
    co_await Wait(1.0);
    SetShown(DeltaCoinsText, false);
    if (!countSpin) co_return;
    // A spin that crosses midnight counts for the new day: the count is cleared first, then raised
    // to 1.
    ResetDayIfNew();
    PlayerPrefs& prefs = world().prefs();
    prefs.SetInt(kLotteryCount, prefs.GetInt(kLotteryCount) + 1);
    prefs.Save();
    // Shows the button for the new count and makes it interactable again.
    Init();
}

Routine FortuneWheelManager::AnimateCounter() {
    const double start = world().scaledNow();
    for (;;) {
        const double fraction = (world().scaledNow() - start) / kCounterSeconds;
        if (fraction >= 1) break;
        // Linear over half a second: from 1000 to 700 the counter shows 850 after a quarter of a
        // second.
        const double shown = _previousCoinsAmount + (_currentCoinsAmount - _previousCoinsAmount) * fraction;
        if (CurrentCoinsText)
            CurrentCoinsText->text = std::to_string(static_cast<long long>(std::floor(shown)));
        co_await NextFrame();
    }
    _previousCoinsAmount = _currentCoinsAmount;
    if (CurrentCoinsText) CurrentCoinsText->text = std::to_string(_currentCoinsAmount);
}

} // namespace dc
