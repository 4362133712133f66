/*
 * Counts a turn down by lowering the image's fill each frame and acts once when it runs out.
 * Update drives updateClock unless paused; restartTimer refills the clock and resumes it, and
 * disabling the component also silences the warning. The ring is looked up in Start, so until then
 * ShowCount does nothing.
 */
#include "matchscreen/UpdatePlayerTimer.h"

#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/ui/Audio.h"
#include "engine/ui/Image.h"
#include "match/GameManager.h"
#include "match/MatchRecorder.h"
#include "matchscreen/CountdownRing.h"
#include "matchscreen/GameGUIController.h"

#include <algorithm>

namespace dc {

void UpdatePlayerTimer::Start() {
    timer = gameObject().GetComponent<Image>();
    ring_ = gameObject().GetComponent<CountdownRing>();
    ShowCount();
}

void UpdatePlayerTimer::OnEnable() {
    timer = gameObject().GetComponent<Image>();
}

void UpdatePlayerTimer::Update() {
    if (!paused) updateClock();
}

void UpdatePlayerTimer::OnDisable() {
    if (!timer) return;
    timer->fillAmount = 1;
    ShowCount();
    paused = false;
    StopWarning();
}

void UpdatePlayerTimer::Pause() {
    paused = true;
    StopWarning();
}

void UpdatePlayerTimer::restartTimer() {
    paused = false;
    if (timer) timer->fillAmount = 1;
    ShowCount();
}

void UpdatePlayerTimer::StopWarning() {
    if (!audioSources.empty() && audioSources[0]) audioSources[0]->Stop();
}

void UpdatePlayerTimer::ShowCount() {
    if (ring_ && timer) ring_->Show(timer->fillAmount, playerTime);
}

void UpdatePlayerTimer::updateClock() {
    if (!timer) return;
    GameManager& gm = GameManager::Instance();
    // Read afresh each frame, so a changed turn length takes effect in mid-count; offline turns
    // last cueTime longer.
    playerTime = gm.playerTime + (gm.offlineMode ? static_cast<float>(gm.cueTime) : 0.0f);
    const float before = timer->fillAmount;
    // The fill is a fraction of the turn: with playerTime 20, a frame of 0.5 seconds takes off
    // 0.025. Clamping at 0 lets the run-out test below compare for equality.
    timer->fillAmount = std::max(0.0f, before - (1.0f / playerTime) * world().time().deltaTime);
    ShowCount();

    if (timer->fillAmount < 0.25f && !timeSoundsStarted) {
        if (!audioSources.empty() && audioSources[0]) audioSources[0]->Play();
        timeSoundsStarted = true;
    }
    // The run-out is handled once, on the frame the fill reaches 0, not on every frame after.
    if (timer->fillAmount == 0.0f && before > 0.0f) {
        world().log().Info("TIME 0");
        StopWarning();
        // Set whichever seat's timer ran out, unlike the finish-turn call below.
        gm.stopTimer = true;
        if (gm.offlineMode) {
            gm.wasFault = true;
        } else if (myTimer && GUIController) {
            world().log().Info("Timer call finish turn");
            MatchRecorder::Instance().Timeout(gm.myPlayerIndex);
            GUIController->SendFinishTurn();
        }
    }
}

} // namespace dc
