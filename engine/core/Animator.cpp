/*
 * Plays named, timed states: Play starts one, Advance moves its clock and reports the end through
 * stateEnded, and remaining tells how long that will take. The animator registers with its world
 * in Awake and tells it of each change between playing and stopped.
 */
#include "engine/core/Animator.h"

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/core/World.h"

#include <limits>

namespace dc {

void Animator::AddState(std::string name, float lengthSeconds, bool loop) {
    states_[std::move(name)] = State{std::max(0.0, static_cast<double>(lengthSeconds)), loop};
}

// Restarts from zero even if the state is already playing; an unknown name warns and leaves
// playback alone.
void Animator::Play(std::string_view state) {
    auto found = states_.find(state);
    if (found == states_.end()) {
        Debug::LogWarning("Animator on " + gameObject().name + " has no state " + std::string(state));
        return;
    }
    current_ = state;
    playingState_ = &found->second;
    time_ = 0;
    playedInFrame_ = world().time().frameCount;
    SetPlaying(true);
}

void Animator::Stop() {
    SetPlaying(false);
}

void Animator::SetPlaying(bool playing) {
    if (playing == playing_) return;
    playing_ = playing;
    world().AnimatorPlaying(playing);
}

float Animator::normalizedTime() const {
    auto it = states_.find(current_);
    // Without a usable length, progress reads 0 while playing and 1 otherwise.
    if (it == states_.end() || it->second.length <= 0) return playing_ ? 0.0f : 1.0f;
    return static_cast<float>(time_ / it->second.length);
}

void Animator::Advance(double scaledDelta) {
    if (!playing_ || !isActiveAndEnabled()) return;
    const State& state = *playingState_;
    // A state played during this frame starts at the frame's time, as a tween does.
    if (playedInFrame_ != world().time().frameCount) time_ += scaledDelta * speed;
    if (time_ < state.length - kTimeEpsilon) return;
    ended_ = current_; // a listener may Play another state
    if (state.loop && state.length > 0) {
        // Keeps the overshoot: at 2.1 s of a 2 s loop the clock continues from 0.1.
        time_ -= state.length;
    } else {
        time_ = state.length;
        // Stopped before the event fires, so a listener's Play stays in force.
        SetPlaying(false);
    }
    stateEnded.Invoke(ended_);
}

double Animator::remaining() const {
    if (!playing_ || !isActiveAndEnabled() || speed <= 0) return std::numeric_limits<double>::infinity();
    // With length 2.5, time 1 and speed 2 this gives 0.75.
    return std::max(0.0, playingState_->length - time_) / speed;
}

void Animator::Awake() {
    world().RegisterAnimator(*this);
}
void Animator::OnDestroy() {
    SetPlaying(false);
    world().UnregisterAnimator(*this);
}

} // namespace dc
