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
    // Armed once a day: even a timer that ends at once is not started again every frame.
    if (wheel->freeSpinsUsedToday() && armedUntil_ != nextMidnight) Arm(nextMidnight);
    if (!running_) return;
    wheel->UpdateFreeTurnTimer();
    if (wheel->isFreeTurnAvailable()) {
        // Midnight (seen now or when the wheel was shown again): the day's allowance starts again.
        running_ = false;
        SetShown(wheel->FreeTurnIndicator, true);
        SetShown(wheel->TimeToFreeTurnIndicator, false);
        if (wheel->PaidTurnButton) SetShown(&wheel->PaidTurnButton->gameObject(), false);
        wheel->Init();
    } else if (wheel->spinsLeftToday() <= 0) {
        wheel->ShowTurnButtons();
    }
}

void FortuneWheelTimer::Arm(std::int64_t until) {
    // A stamp of another day (or a damaged one) says nothing about today's spins: count from now.
    const std::int64_t last = wheel->lastFreeTurnTicks();
    if (last < LocalMidnightTicks() || last > NowTicks()) wheel->ResetTimer();
    // The period runs from the last free spin, so that the timer ends at `until`.
    const std::int64_t seconds =
        std::clamp<std::int64_t>((until - wheel->lastFreeTurnTicks()) / TicksPerSecond, 0, 24 * 3600);
    wheel->TimerMaxHours = static_cast<int>(seconds / 3600);
    wheel->TimerMaxMinutes = static_cast<int>(seconds / 60 % 60);
    wheel->TimerMaxSeconds = static_cast<int>(seconds % 60);
    wheel->SetNextFreeTime();
    armedUntil_ = until;
    running_ = true;
}

} // namespace dc
