/*
 * Drives tweens and sequences through time by handing unused seconds onward. `Advance` spends the
 * delay, begins the tween once and gives the rest to `Run`, where a negative result means still
 * busy and any other is the time left after the end. `Sequence::Run` feeds that remainder to its
 * next item, so item boundaries lose no time. Finishing and `Kill` both set `dead_`, after which
 * `Advance` does nothing.
 */
#include "engine/core/Tween.h"

#include "engine/core/Time.h"

#include <cmath>
#include <limits>

namespace dc {

namespace {
constexpr double kForever = std::numeric_limits<double>::infinity();
}

void TweenBase::Kill(bool complete) {
    if (dead_) return;
    if (complete) {
        // A tween killed before its first step still has to capture its start values, because the
        // jump to the end computes from them.
        if (!started_) {
            started_ = true;
            Begin();
        }
        JumpToEnd();
        dead_ = true;
        complete_ = true;
        if (onUpdate_) onUpdate_();
        if (onComplete_) onComplete_();
    }
    dead_ = true;
    OnKilled();
}

double TweenBase::Advance(double dt) {
    if (dead_ || paused_) return -1;
    if (delay_ > 0) {
        if (dt < delay_ - kTimeEpsilon) {
            delay_ -= dt;
            return -1;
        }
        // The step that ends the delay passes its surplus on: a delay of 1 and a step of 1.25 run
        // the tween for 0.25.
        dt = std::max(0.0, dt - delay_);
        delay_ = 0;
    }
    if (!started_) {
        started_ = true;
        Begin();
        if (onStart_) onStart_();
    }
    double left = Run(dt);
    if (dead_) return -1; // killed by its own callback
    if (onUpdate_) onUpdate_();
    // `onUpdate_` may have killed the tween, in which case completion is not reported.
    if (left >= 0 && !dead_) {
        dead_ = true;
        complete_ = true;
        if (onComplete_) onComplete_();
    }
    return left;
}

double TweenBase::remaining() const {
    if (dead_) return 0;
    if (paused_) return kForever;
    return std::max(0.0, delay_) + runRemaining();
}

Tween::Tween(double duration, std::function<void()> begin, std::function<void(float)> apply, float from,
             float to)
    : duration_(std::max(0.0, duration)), begin_(std::move(begin)), apply_(std::move(apply)), from_(from),
      to_(to) {}

void Tween::Apply(float progress) {
    if (apply_) apply_(from_ + (to_ - from_) * progress);
}

void Tween::Begin() {
    if (begin_) begin_();
}

void Tween::ApplyAt(double elapsed) {
    if (duration_ <= 0) {
        Apply(1);
        return;
    }
    // With a duration of 0.5, an elapsed time of 0.625 gives loop 1 and t 0.25; Yoyo plays odd
    // loops backwards, so t becomes 0.75.
    double loop = std::floor(elapsed / duration_);
    double t = (elapsed - loop * duration_) / duration_;
    if (loopType_ == LoopType::Yoyo && static_cast<long long>(loop) % 2 == 1) t = 1 - t;
    Apply(Evaluate(ease_, static_cast<float>(t)));
}

double Tween::Run(double dt) {
    elapsed_ += dt;
    if (loops_ < 0) {
        ApplyAt(elapsed_);
        return -1;
    }
    double total = duration_ * loops_;
    if (elapsed_ >= total - kTimeEpsilon) {
        double left = std::max(0.0, elapsed_ - total);
        JumpToEnd();
        return left;
    }
    ApplyAt(elapsed_);
    return -1;
}

void Tween::JumpToEnd() {
    // An even number of Yoyo loops finishes where it began, so the final value is `from_`.
    bool backwards = loopType_ == LoopType::Yoyo && loops_ > 0 && loops_ % 2 == 0;
    Apply(backwards ? 0.0f : 1.0f);
    elapsed_ = duration_ * std::max(1, loops_);
}

double Tween::runRemaining() const {
    if (loops_ < 0) return kForever;
    return std::max(0.0, duration_ * loops_ - elapsed_);
}

Sequence& Sequence::Append(Tween& tween) {
    // This mark makes `Tweens::Update` leave the tween to the sequence.
    tween.sequence_ = this;
    items_.push_back({&tween, 0, nullptr});
    return *this;
}

Sequence& Sequence::AppendInterval(float seconds) {
    items_.push_back({nullptr, std::max(0.0f, seconds), nullptr});
    return *this;
}

Sequence& Sequence::AppendCallback(std::function<void()> fn) {
    items_.push_back({nullptr, 0, std::move(fn)});
    return *this;
}

double Sequence::Run(double dt) {
    while (current_ < items_.size()) {
        Item& item = items_[current_];
        if (item.tween) {
            if (item.tween->isActive()) {
                double left = item.tween->Advance(dt);
                if (left < 0) return -1;
                dt = left;
            }
        } else if (item.callback) {
            // The copy and the early increment come before the call because the callback may
            // append items, which can move `items_`, or kill the sequence with completion, which
            // must not run this callback again.
            auto callback = item.callback;
            ++current_;
            callback();
            if (dead_) return -1;
            continue;
        } else {
            intervalElapsed_ += dt;
            if (intervalElapsed_ < item.interval - kTimeEpsilon) return -1;
            // An interval of 0.1 given a step of 0.25 leaves 0.15 for the next item.
            dt = std::max(0.0, intervalElapsed_ - item.interval);
            intervalElapsed_ = 0;
        }
        ++current_;
    }
    return dt;
}

void Sequence::JumpToEnd() {
    for (; current_ < items_.size(); ++current_) {
        Item& item = items_[current_];
        if (item.tween) {
            item.tween->Kill(true);
        } else if (item.callback) {
            item.callback();
        }
    }
}

double Sequence::runRemaining() const {
    double total = 0;
    for (std::size_t i = current_; i < items_.size(); ++i) {
        const Item& item = items_[i];
        if (item.tween) {
            total += item.tween->remaining();
        } else if (!item.callback) {
            // Only the current interval can be partly spent.
            total += item.interval - (i == current_ ? intervalElapsed_ : 0);
        }
    }
    return total;
}

void Sequence::OnKilled() {
    for (auto& item : items_) {
        if (item.tween) item.tween->Kill();
    }
}

} // namespace dc
