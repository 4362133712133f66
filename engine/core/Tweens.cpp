/*
 * Owns the tweens and sequences and moves them once per frame. The creating methods store an
 * object through `Add` and return a reference that holds until `Update` erases it. Killing only
 * marks a tween dead, which lets callbacks kill tweens while `Update` is looping. `BeginFrame` has
 * to run before a frame's game code, because `Update` uses the count it saved to recognise tweens
 * created since.
 */
#include "engine/core/Tweens.h"

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/RectTransform.h"

#include <algorithm>
#include <limits>

namespace dc {

template <class T>
T& Tweens::Add(std::unique_ptr<T> tween) {
    T& ref = *tween;
    // Ids start at 1 and count up, so the id of an erased tween does not come to mean a later one.
    ref.id_ = ++lastId_;
    tweens_.push_back(std::move(tween));
    return ref;
}

Tween& Tweens::Value(float from, float to, double seconds, std::function<void(float)> onUpdate) {
    return Add(std::make_unique<Tween>(seconds, nullptr, std::move(onUpdate), from, to));
}

namespace {
// A tween between the value a getter reads when it starts and `to`.
template <class V, class Field>
std::unique_ptr<Tween> FieldTween(RectTransform& target, V to, float seconds, Field field) {
    // `begin` writes the start value and `apply` reads it. They are separate closures, so the
    // value lives on the heap, shared by both.
    auto from = std::make_shared<V>();
    auto begin = [from, &target, field] { *from = field(target); };
    auto apply = [from, &target, to, field](float e) { field(target) = *from + (to - *from) * e; };
    return std::make_unique<Tween>(seconds, std::move(begin), std::move(apply));
}
} // namespace

Tween& Tweens::Move(RectTransform& target, Vector2 to, float seconds) {
    auto tween =
        FieldTween(target, to, seconds, [](RectTransform& t) -> Vector2& { return t.anchoredPosition; });
    // The closures hold a reference to the transform, so ownership ties the tween's life to that
    // of the object.
    return Add(std::move(tween)).SetOwner(target.gameObject());
}

Tween& Tweens::Scale(RectTransform& target, Vector3 to, float seconds) {
    auto tween = FieldTween(target, to, seconds, [](RectTransform& t) -> Vector3& { return t.localScale; });
    return Add(std::move(tween)).SetOwner(target.gameObject());
}

Tween& Tweens::Rotate(RectTransform& target, float toDegrees, float seconds) {
    auto tween =
        FieldTween(target, toDegrees, seconds, [](RectTransform& t) -> float& { return t.rotationZ; });
    return Add(std::move(tween)).SetOwner(target.gameObject());
}

Sequence& Tweens::Sequence() {
    // The member function hides the type of the same name, so `class` is needed to name the type.
    return Add(std::make_unique<class Sequence>());
}

void Tweens::Kill(std::uint64_t id, bool complete) {
    for (auto& tween : tweens_) {
        if (tween->id_ == id) tween->Kill(complete);
    }
}

bool Tweens::IsActive(std::uint64_t id) const {
    for (auto& tween : tweens_) {
        if (tween->id_ == id) return tween->isActive();
    }
    return false;
}

void Tweens::KillOwnedBy(const GameObject& owner) {
    for (auto& tween : tweens_) {
        if (tween->owner_ == &owner) tween->Kill();
    }
}

void Tweens::KillAll() {
    for (auto& tween : tweens_)
        tween->Kill();
}

std::size_t Tweens::activeCount() const {
    std::size_t n = 0;
    for (auto& tween : tweens_)
        n += tween->isActive() ? 1 : 0;
    return n;
}

void Tweens::Update(double scaledDelta, double unscaledDelta) {
    // Tweens created by tween callbacks wait for the next frame.
    std::size_t count = tweens_.size();
    for (std::size_t i = 0; i < count; ++i) {
        // Indexing is used because a callback may add tweens and reallocate the vector; the tween
        // itself stays put on the heap.
        TweenBase& tween = *tweens_[i];
        // A sequence advances its own tweens, and stepping them here too would move them twice.
        if (tween.dead_ || tween.sequence_) continue;
        bool createdThisFrame = i >= createdBeforeFrame_;
        double delta = tween.ignoreTimeScale_ ? unscaledDelta : scaledDelta;
        try {
            // A zero step still begins a tween without delay, so its start value is read in this
            // frame.
            tween.Advance(createdThisFrame ? 0 : delta);
        } catch (const std::exception& e) {
            log_.Error("Exception in a tween callback: " + std::string(e.what()));
            // Killing the tween keeps it from throwing again next frame, and the loop goes on with
            // the others.
            tween.Kill();
        }
    }
    // A sequence refers to its tweens until it ends itself.
    for (auto& tween : tweens_)
        tween->removable_ = tween->dead_ && (!tween->sequence_ || tween->sequence_->dead_);
    // The flags are computed beforehand because they read `sequence_`, which may point to an
    // object this call destroys.
    std::erase_if(tweens_, [](const auto& tween) { return tween->removable_; });
}

bool Tweens::anyMoving(double timeScale) const {
    return std::any_of(tweens_.begin(), tweens_.end(), [timeScale](const auto& tween) {
        return tween->isPlaying() && (timeScale > 0 || tween->ignoreTimeScale_);
    });
}

double Tweens::NextEnd(double timeScale) const {
    double next = std::numeric_limits<double>::infinity();
    for (auto& tween : tweens_) {
        if (tween->dead_ || tween->sequence_) continue;
        double left = tween->remaining();
        if (!tween->ignoreTimeScale_)
            left = timeScale > 0 ? left / timeScale : std::numeric_limits<double>::infinity();
        // Scaled time is converted to clock time: 2 s left at a time scale of 0.5 take 4 s.
        next = std::min(next, left);
    }
    return next;
}

} // namespace dc
