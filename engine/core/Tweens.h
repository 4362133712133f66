#pragma once

#include "engine/core/Math.h"
#include "engine/core/Tween.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace dc {

class Log;
class GameObject;
class RectTransform;

// The world's running tweens and sequences, advanced once per frame.
class Tweens {
public:
    explicit Tweens(Log& log) : log_(log) {}

    // A float from `from` to `to`; `onUpdate` receives each value.
    Tween& Value(float from, float to, double seconds, std::function<void(float)> onUpdate);
    // The anchored position from where it is when the tween starts to `to`;
    // owned by the transform's object.
    Tween& Move(RectTransform& target, Vector2 to, float seconds);
    Tween& Scale(RectTransform& target, Vector3 to, float seconds);
    Tween& Rotate(RectTransform& target, float toDegrees, float seconds);
    class Sequence& Sequence();

    void Kill(std::uint64_t id, bool complete = false);
    bool IsActive(std::uint64_t id) const;
    void KillOwnedBy(const GameObject& owner);
    void KillAll();
    std::size_t activeCount() const;

    // The engine's per-frame steps. A tween created during a frame starts at
    // that frame's time: its first frame advances it by zero.
    void BeginFrame() { createdBeforeFrame_ = tweens_.size(); }
    void Update(double scaledDelta, double unscaledDelta);
    // Clock seconds until the earliest end of a playing tween, or +infinity.
    double NextEnd(double timeScale) const;
    // Whether a tween moves at this time scale: it changes something every frame.
    bool anyMoving(double timeScale) const;

private:
    template <class T>
    T& Add(std::unique_ptr<T> tween);

    Log& log_;
    std::vector<std::unique_ptr<TweenBase>> tweens_;
    std::uint64_t lastId_ = 0;
    std::size_t createdBeforeFrame_ = 0; // tweens_[i] with i below it existed when the frame began
};

} // namespace dc
