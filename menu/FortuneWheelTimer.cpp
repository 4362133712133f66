#include "menu/FortuneWheelTimer.h"

#include "engine/core/GameObject.h"
#include "engine/core/Ticks.h"
#include "engine/ui/Button.h"
#include "menu/FortuneWheelManager.h"

#include <algorithm>

namespace dc {

namespace {

void SetShown(GameObject* object, bool shown) {
    if (object) object->SetActive(shown);
}

} // namespace

void FortuneWheelTimer::Update() {
    if (!wheel) return;
    const std::int64_t nextMidnight = LocalMidnightTicks() + TicksPerDay;
    if (wheel->freeSpinsUsedToday() && armedUntil_ != nextMidnight) Arm(nextMidnight);
    if (armedUntil_ == 0) return;
    wheel->UpdateFreeTurnTimer();
    if (wheel->isFreeTurnAvailable()) {
        // Midnight (seen now or when the wheel was shown again): the day's allowance starts again.
        armedUntil_ = 0;
        SetShown(wheel->FreeTurnIndicator, true);
        SetShown(wheel->TimeToFreeTurnIndicator, false);
        if (wheel->PaidTurnButton) SetShown(&wheel->PaidTurnButton->gameObject(), false);
        wheel->Init();
    } else if (wheel->spinsLeftToday() <= 0) {
        wheel->ShowTurnButtons();
    }
}

void FortuneWheelTimer::Arm(std::int64_t until) {
    // The period runs from the last free spin, so that the timer ends at `until`.
    const std::int64_t seconds =
        std::clamp<std::int64_t>((until - wheel->lastFreeTurnTicks()) / TicksPerSecond, 0, 24 * 3600);
    wheel->TimerMaxHours = static_cast<int>(seconds / 3600);
    wheel->TimerMaxMinutes = static_cast<int>(seconds / 60 % 60);
    wheel->TimerMaxSeconds = static_cast<int>(seconds % 60);
    wheel->SetNextFreeTime();
    armedUntil_ = until;
}

} // namespace dc
