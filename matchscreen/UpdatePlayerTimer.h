#pragma once

#include "engine/core/Component.h"

#include <vector>

namespace dc {

class AudioSource;
class CountdownRing;
class GameGUIController;
class Image;

// The count-down shown on a seat whose turn it is: a radial fill from 1 (full time) to 0.
// Only the timer marked myTimer (slot 0, the local player) ends the turn when it runs out, and
// only online; offline the run-out marks a fault and the turn goes on.
class UpdatePlayerTimer final : public Component {
public:
    void Start() override;
    void OnEnable() override;
    void Update() override;
    void OnDisable() override;

    void Pause();
    void restartTimer();
    void updateClock();

    float playerTime = 20.0f;
    Image* timer = nullptr;
    bool timeSoundsStarted = false;
    std::vector<AudioSource*> audioSources; // element 0 the warning sound
    GameGUIController* GUIController = nullptr;
    bool myTimer = false;
    bool paused = false;

private:
    void StopWarning();
    void ShowCount();

    CountdownRing* ring_ = nullptr; // what a player sees of the count, on the same object
};

} // namespace dc
