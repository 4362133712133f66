#pragma once

#include "engine/core/Component.h"

#include <deque>
#include <functional>

namespace dc {

class GameObject;

// The fly effect of coins and gems towards their counters: items pop up around the effect and
// fly to the target, then wait in a pool for the next gain. Plays for PlayFabManager's coin gains.
class Fx : public Component {
public:
    static constexpr const char* kElementName = "Fx";

    GameObject* CoinTarget = nullptr;
    GameObject* GemTarget = nullptr;
    // Make one flying item under the effect.
    std::function<GameObject&(GameObject& parent)> CoinItem;
    std::function<GameObject&(GameObject& parent)> GemItem;

    // The effect of the current world's scene, or null.
    static Fx* Instance();

    void Awake() override;
    void OnDestroy() override;

    void FxCoin(int count);
    void FxGem(int count);

    std::size_t pooledCoins() const { return coin.size(); }
    std::size_t pooledGems() const { return gem.size(); }
    int createdItems() const { return created_; }

private:
    void Play(int count, std::deque<GameObject*>& pool, const std::function<GameObject&(GameObject&)>& item,
              GameObject* target);
    void Fly(GameObject& item, int index, GameObject* target, std::deque<GameObject*>& pool);

    std::deque<GameObject*> coin;
    std::deque<GameObject*> gem;
    int created_ = 0;
};

} // namespace dc
