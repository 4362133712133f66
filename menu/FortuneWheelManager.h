#pragma once

#include "engine/core/Component.h"
#include "engine/core/Routine.h"
#include "menu/FortuneWheelSector.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace dc {

class Button;
class GameObject;
class Random;
class Text;

// The daily prize wheel of the menu: two free spins a day, eight more for a rewarded video each,
// then closed until local midnight. A paid spin for coins is the fallback of the spin button.
class FortuneWheelManager : public Component {
public:
    static constexpr int kSpinsPerDay = 10;
    static constexpr int kFreeSpinsPerDay = 2;
    static constexpr double kSpinSeconds = 4.0;
    static constexpr float kFullTurns = 1800; // five turns before the chosen sector

    GameObject* FreeTurnIndicator = nullptr;       // shown when the timer has run out
    GameObject* TimeToFreeTurnIndicator = nullptr; // shown while it runs; holds timeToFreeText
    Text* timeToFreeText = nullptr;
    GameObject* NextTurnTimerWrapper = nullptr;
    Text* NextFreeTurnTimerText = nullptr;
    Button* PaidTurnButton = nullptr;
    Button* FreeTurnButton = nullptr;
    Button* WatchTurnButton = nullptr;
    GameObject* MaxTurnButton = nullptr;
    GameObject* Circle = nullptr; // the rotating wheel
    Text* DeltaCoinsText = nullptr;
    Text* CurrentCoinsText = nullptr;
    Text* CountText = nullptr;

    int TurnCost = 300;
    bool IsPaidTurnEnabled = true;
    std::vector<FortuneWheelSector> Sectors;
    // The period of the timer operations.
    int TimerMaxHours = 0;
    int TimerMaxMinutes = 0;
    int TimerMaxSeconds = 10;
    // The rewarded video of the watch spins (the advert facade's unless set).
    std::function<void(std::function<void(bool)>)> showVideo;

    void Awake() override;
    void OnEnable() override;
    void Start() override;
    void Update() override;

    void Init();
    void TurnWheelButtonClick();
    void TurnWheel(bool isFree);
    void TurnWheelForFree() { TurnWheel(true); }
    void TurnWheelForCoins() { TurnWheel(false); }
    void RewardCoins(int awardCoins);

    // The timer operations: a free spin one timer period after the last free or video spin,
    // announced by local notification 1. The daily allowance does not use them.
    void SetNextFreeTime();
    void UpdateFreeTurnTimer();
    void ShowTurnButtons();
    void ResetTimer();
    void EnableFreeTurnButton() { SetTurnButton(FreeTurnButton, true); }
    void DisableFreeTurnButton() { SetTurnButton(FreeTurnButton, false); }
    void EnablePaidTurnButton() { SetTurnButton(PaidTurnButton, true); }
    void DisablePaidTurnButton() { SetTurnButton(PaidTurnButton, false); }
    void ShowFreeTurnButton();
    void ShowPaidTurnButton();

    // The chosen sector: r is drawn from 1 to the total weight, so every sector's chance is its
    // weight divided by the total. Sector 0 when there are no weights.
    static int PickSector(const std::vector<FortuneWheelSector>& sectors, Random& random);
    // The angle (degrees) the wheel stops at for sector `index` of `count`.
    static float SectorAngle(int index, int count);
    // The eased fraction of the spin after `t` of the four seconds.
    static float Eased(double seconds);

    bool isSpinning() const { return _isStarted; }
    float startAngle() const { return _startAngle; }
    float currentAngle() const { return _currentAngle; }
    int spinsLeftToday() const;
    // The day's two free spins are used (the count is of today).
    bool freeSpinsUsedToday() const;
    bool isFreeTurnAvailable() const { return _isFreeTurnAvailable; }
    std::int64_t nextFreeTurnTime() const { return _nextFreeTurnTime; }
    // "LastFreeTurnTimeTicks", or now when it is absent or damaged.
    std::int64_t lastFreeTurnTicks() const;

private:
    void ResetDayIfNew();
    void SetAngle(float degrees);
    // Interactable with a white image, or not with the image at half alpha.
    static void SetTurnButton(Button* button, bool interactable);
    void ShowDelta(const std::string& text);
    void AddCoins(int count);
    Routine HideDeltaLater(bool countSpin);
    Routine AnimateCounter();

    bool _isStarted = false;
    float _finalAngle = 0;
    float _startAngle = 0;
    float _currentAngle = 0;
    double _currentLerpRotationTime = 0;
    int _finalSector = 0;
    int _currentCoinsAmount = 1000;
    int _previousCoinsAmount = 1000;
    bool _isFreeTurnAvailable = false;
    bool _isWatchTurnAvailable = false;
    std::int64_t _nextFreeTurnTime = 0;
    std::shared_ptr<int> lifetime_ = std::make_shared<int>();
};

} // namespace dc
