#include "platform/vibration/Vibration.h"

#include "engine/core/GameObject.h"
#include "engine/core/Tweens.h"
#include "engine/core/World.h"

namespace dc {

namespace {

constexpr float kAmplitude = 8; // canvas units
constexpr int kSwings = 5;

} // namespace

Vibration& Vibration::Of(World& world) {
    return world.singleton<Vibration>();
}

void Vibration::Vibrate(World& world) {
    ++calls_;
    World::Scope scope(world);
    GameObject* canvas = GameObject::Find("Canvas");
    if (!canvas) return;
    RectTransform& transform = canvas->transform();
    const Vector2 rest = transform.anchoredPosition;
    // Left and right, fading, then back exactly where it was. The shake dies with the canvas, which
    // a scene load can destroy mid-shake.
    world.tweens()
        .Value(0, 1, kShakeSeconds,
               [&transform, rest](float t) {
                   const float wave =
                       (1 - t) * kAmplitude * ((static_cast<int>(t * kSwings * 2) % 2) ? -1.f : 1.f);
                   transform.anchoredPosition = {rest.x + (t >= 1 ? 0 : wave), rest.y};
               })
        .SetOwner(*canvas);
}

} // namespace dc
