#pragma once

#include "engine/core/Component.h"
#include "engine/core/Event.h"

#include <cstdint>
#include <map>
#include <string>
#include <string_view>

namespace dc {

// Named animation states with a length. Play starts a state from its
// beginning; at its end the state-end listeners run (a looping state calls
// them at every turn and goes on). Runs on scaled time times `speed` while
// the component is active and enabled.
class Animator final : public Component {
public:
    float speed = 1;

    void AddState(std::string name, float lengthSeconds, bool loop = false);
    void Play(std::string_view state);
    void Stop();
    void OnStateEnd(std::function<void(const std::string&)> listener) {
        stateEnded.AddListener(std::move(listener));
    }
    Event<const std::string&> stateEnded;

    const std::string& currentState() const { return current_; }
    bool isPlaying() const { return playing_; }
    // Seconds into the current state.
    float stateTime() const { return static_cast<float>(time_); }
    // 0..1 through the current state.
    float normalizedTime() const;

    // The engine's per-frame step.
    void Advance(double scaledDelta);
    // Scaled seconds until the current state ends, or +infinity.
    double remaining() const;

    void Awake() override;
    void OnDestroy() override;

private:
    void SetPlaying(bool playing);

    struct State {
        double length = 0;
        bool loop = false;
    };
    std::map<std::string, State, std::less<>> states_;
    std::string current_;
    // The current state's entry, found once by Play rather than at every frame (the map's entries
    // stay where they are; AddState of the same name changes the entry itself).
    const State* playingState_ = nullptr;
    std::string ended_; // the state whose end is announced: kept to spare a copy at every end
    double time_ = 0;
    std::int64_t playedInFrame_ = -1;
    bool playing_ = false;
};

} // namespace dc
