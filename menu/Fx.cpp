/*
 * Plays bursts of flying coins or gems. FxCoin and FxGem pass their own pool, factory and target
 * to Play, which takes each item from the pool or makes a new one, and Fly animates it with two
 * chained tweens. A landed item is hidden and put back in its pool, so later bursts reuse it.
 * Awake connects the effect to the account manager's coin gains.
 */
#include "menu/Fx.h"

#include "account/PlayFabManager.h"
#include "engine/core/GameObject.h"
#include "engine/core/Random.h"
#include "engine/core/Tweens.h"
#include "engine/core/World.h"
#include "match/GameManager.h"

namespace dc {

namespace {

constexpr float kScaleSeconds = 0.1f;
constexpr float kFlySeconds = 0.5f;
constexpr float kFlyDelay = 0.1f;
// Delay between neighbours, about 0.067 s. The last of seven items starts at 0.4 s and lands at
// about 1.1 s: 0.1 s to scale, 0.1 s pause, 0.5 s flight.
constexpr float kStagger = 0.2f / 3;

// Where `target`'s centre is, in `origin`'s anchored units (y up).
Vector2 PositionOf(const GameObject& target, const GameObject& origin) {
    const Rect to = target.transform().canvasRect();
    const Rect from = origin.transform().canvasRect();
    const Vector2 scale = origin.transform().lossyScale();
    const float dx = (to.x + to.width / 2) - (from.x + from.width / 2);
    const float dy = (to.y + to.height / 2) - (from.y + from.height / 2);
    // Canvas y grows downwards and anchored y upwards, hence the minus. Dividing by the origin's
    // scale turns canvas units into local ones: 100 at scale 2 becomes 50. A zero scale counts as
    // 1 to avoid dividing by zero.
    return {dx / (scale.x == 0 ? 1 : scale.x), -dy / (scale.y == 0 ? 1 : scale.y)};
}

} // namespace

Fx* Fx::Instance() {
    GameObject* holder = GameObject::Find(kElementName);
    return holder ? holder->GetComponent<Fx>() : nullptr;
}

void Fx::Awake() {
    if (PlayFabManager* manager = GameManager::Instance().playfabManager)
        manager->coinFlyEffect = [](int coins) {
            // Looked up at each gain instead of captured, so the callback holds no pointer to an
            // effect that may be gone.
            if (Fx* fx = Instance()) fx->FxCoin(coins);
        };
}

void Fx::OnDestroy() {
    world().tweens().KillOwnedBy(gameObject());
}

void Fx::FxCoin(int count) {
    Play(count, coin, CoinItem, CoinTarget);
}

void Fx::FxGem(int count) {
    Play(count, gem, GemItem, GemTarget);
}

void Fx::Play(int count, std::deque<GameObject*>& pool, const std::function<GameObject&(GameObject&)>& item,
              GameObject* target) {
    for (int i = 0; i < count; ++i) {
        GameObject* flying = nullptr;
        // Only landed items are in the pool. With an empty pool and no factory the item is
        // skipped.
        if (!pool.empty()) {
            flying = pool.front();
            pool.pop_front();
        } else if (item) {
            flying = &item(gameObject());
            ++created_;
        }
        if (flying) Fly(*flying, i, target, pool);
    }
}

void Fx::Fly(GameObject& item, int index, GameObject* target, std::deque<GameObject*>& pool) {
    item.SetActive(true);
    Random& random = world().random();
    RectTransform& transform = item.transform();
    transform.anchoredPosition = {random.Range(-20.f, 20.f), random.Range(-20.f, 20.f)};
    // Zero scale keeps a waiting item invisible until its staggered start, though it is already
    // active.
    transform.localScale = {0, 0, 1};
    // The destination is fixed at launch. Without a target the item flies to the effect's own
    // origin.
    const Vector2 to = target ? PositionOf(*target, gameObject()) : Vector2{};
    Tweens& tweens = world().tweens();
    tweens.Scale(transform, {1, 1, 1}, kScaleSeconds)
        .SetEase(Ease::InBack)
        .SetDelay(index * kStagger)
        .OnComplete([&tweens, &transform, &item, &pool, to] {
            tweens.Move(transform, to, kFlySeconds)
                .SetEase(Ease::InBack)
                .SetDelay(kFlyDelay)
                .OnComplete([&item, &pool] {
                    item.SetActive(false);
                    // Returned only after landing, so an item in flight cannot be picked for a
                    // second burst. The pool is held by reference and must outlive the tween.
                    pool.push_back(&item);
                });
        });
}

} // namespace dc
