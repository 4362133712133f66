#include "engine/ui/EventSystem.h"

#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Selectable.h"

namespace dc {

GameObject* HitTest(World& world, Vector2 point) {
    GameObject* hit = nullptr;
    ForEachDrawn(world, [&](GameObject& object, const Rect& clip) {
        if (!clip.Contains(point)) return;
        auto* graphic = object.GetComponent<Graphic>();
        if (!graphic || !graphic->raycastTarget || !graphic->isActiveAndEnabled()) return;
        if (object.transform().canvasRect().Contains(point)) hit = &object; // later ones are on top
    });
    return hit;
}

Selectable* PressTarget(GameObject& object) {
    for (GameObject* o = &object; o; o = o->parent()) {
        if (auto* selectable = o->GetComponent<Selectable>()) return selectable;
    }
    return nullptr;
}

bool ClickAt(World& world, Vector2 point) {
    World::Scope scope(world);
    GameObject* hit = HitTest(world, point);
    if (!hit) return false;
    Selectable* target = PressTarget(*hit);
    if (!target || !target->IsInteractable()) return false;
    target->Press();
    return true;
}

} // namespace dc
