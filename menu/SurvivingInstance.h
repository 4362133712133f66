#pragma once

#include "engine/core/GameObject.h"
#include "engine/core/World.h"

namespace dc {

// The one instance of a component kind in a world that survives scene loads (the menu's
// RandomName and DialogGUIController): the first one claims the place, later ones destroy their
// own object.
template <class T>
class SurvivingInstance {
public:
    static T* Get() {
        World* world = World::current();
        return world ? world->singleton<SurvivingInstance>().instance_ : nullptr;
    }
    // From Awake: true when `self` became the instance (its object now survives scene loads).
    static bool Claim(T& self) {
        T*& instance = self.world().template singleton<SurvivingInstance>().instance_;
        if (instance && instance != &self) {
            GameObject::Destroy(self.gameObject());
            return false;
        }
        instance = &self;
        self.gameObject().DontDestroyOnLoad();
        return true;
    }
    // From OnDestroy.
    static void Release(T& self) {
        T*& instance = self.world().template singleton<SurvivingInstance>().instance_;
        if (instance == &self) instance = nullptr;
    }

private:
    T* instance_ = nullptr;
};

} // namespace dc
