#pragma once

#include "engine/core/Ease.h"
#include "engine/core/Math.h"

#include <cstdint>
#include <functional>
#include <vector>

namespace dc {

class GameObject;
class Tweens;
class Sequence;

enum class LoopType { Restart, Yoyo };

// What tweens and sequences share: delay, pause, kill, callbacks, owner.
// A Tween& or Sequence& is valid until the tween completes or is killed;
// keep id() to refer to it later (Tweens::Kill, Tweens::IsActive).
class TweenBase {
public:
    virtual ~TweenBase() = default;
    TweenBase(const TweenBase&) = delete;
    TweenBase& operator=(const TweenBase&) = delete;

    std::uint64_t id() const { return id_; }
    bool isActive() const { return !dead_; }
    bool isPlaying() const { return !dead_ && !paused_; }
    bool isComplete() const { return complete_; }
    // Stops the tween; with `complete`, jumps to its end and calls OnComplete.
    void Kill(bool complete = false);

protected:
    TweenBase() = default;
    // Advances by `dt` seconds; returns the time left over after the end
    // (>= 0, the tween then completed) or -1 while it runs.
    double Advance(double dt);
    // Seconds until the end, or +infinity (endless loops, paused).
    double remaining() const;

    virtual void Begin() {}
    virtual double Run(double dt) = 0;
    virtual void JumpToEnd() = 0;
    virtual double runRemaining() const = 0;
    virtual void OnKilled() {}

    friend class Tweens;
    friend class Sequence;

    std::uint64_t id_ = 0;
    double delay_ = 0;
    bool paused_ = false;
    bool dead_ = false;
    bool complete_ = false;
    bool started_ = false;
    bool ignoreTimeScale_ = false;
    bool removable_ = false;
    Sequence* sequence_ = nullptr;
    const GameObject* owner_ = nullptr;
    std::function<void()> onStart_;
    std::function<void()> onUpdate_;
    std::function<void()> onComplete_;
};

template <class Self>
class TweenFluent : public TweenBase {
public:
    Self& SetDelay(float seconds) {
        delay_ = seconds;
        return self();
    }
    Self& OnStart(std::function<void()> fn) {
        onStart_ = std::move(fn);
        return self();
    }
    // Called after every step of the tween, the last one included.
    Self& OnUpdate(std::function<void()> fn) {
        onUpdate_ = std::move(fn);
        return self();
    }
    Self& OnComplete(std::function<void()> fn) {
        onComplete_ = std::move(fn);
        return self();
    }
    Self& Pause() {
        paused_ = true;
        return self();
    }
    Self& Play() {
        paused_ = false;
        return self();
    }
    // The tween dies with this object.
    Self& SetOwner(const GameObject& owner) {
        owner_ = &owner;
        return self();
    }
    // true: runs on unscaled time (timeScale does not apply).
    Self& SetUpdate(bool ignoreTimeScale) {
        ignoreTimeScale_ = ignoreTimeScale;
        return self();
    }

private:
    Self& self() { return static_cast<Self&>(*this); }
};

// A value driven from a start to an end over a duration along an ease curve.
class Tween : public TweenFluent<Tween> {
public:
    // `begin` captures start values when the tween starts (after its delay);
    // `apply` receives the eased progress mapped onto `from`..`to`.
    Tween(double duration, std::function<void()> begin, std::function<void(float)> apply, float from = 0,
          float to = 1);

    Tween& SetEase(Ease ease) {
        ease_ = ease;
        return *this;
    }
    // `loops` runs in all; -1 repeats forever.
    Tween& SetLoops(int loops, LoopType type = LoopType::Restart) {
        loops_ = loops;
        loopType_ = type;
        return *this;
    }
    float duration() const { return static_cast<float>(duration_); }

private:
    void Begin() override;
    double Run(double dt) override;
    void JumpToEnd() override;
    double runRemaining() const override;
    void ApplyAt(double elapsed);
    void Apply(float progress);

    double duration_;
    double elapsed_ = 0;
    Ease ease_ = Ease::OutQuad; // DOTween's default
    int loops_ = 1;
    LoopType loopType_ = LoopType::Restart;
    std::function<void()> begin_;
    std::function<void(float)> apply_;
    float from_;
    float to_;
};

// Tweens, intervals and callbacks run one after the other.
class Sequence : public TweenFluent<Sequence> {
public:
    // The tween is then driven by the sequence (its own delay included).
    Sequence& Append(Tween& tween);
    Sequence& AppendInterval(float seconds);
    Sequence& AppendCallback(std::function<void()> fn);

private:
    struct Item {
        Tween* tween = nullptr;
        double interval = 0;
        std::function<void()> callback;
    };
    double Run(double dt) override;
    void JumpToEnd() override;
    double runRemaining() const override;
    void OnKilled() override;

    std::vector<Item> items_;
    std::size_t current_ = 0;
    double intervalElapsed_ = 0;
};

} // namespace dc
