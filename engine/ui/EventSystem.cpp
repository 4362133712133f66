/*
 * Turns a point on the canvas into a press on an element. ClickAt finds the topmost graphic with
 * HitTest, climbs to its Selectable with PressTarget, ends edits in other input fields and then
 * presses.
 */
#include "engine/ui/EventSystem.h"

#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/InputField.h"
#include "engine/ui/Selectable.h"

#include <vector>

namespace dc {

GameObject* HitTest(World& world, Vector2 point) {
    GameObject* hit = nullptr;
    ForEachDrawn(world, [&](GameObject& object, const Rect& clip) {
        if (!clip.Contains(point)) return;
        auto* graphic = object.GetComponent<Graphic>();
        if (!graphic || !graphic->raycastTarget || !graphic->isActiveAndEnabled()) return;
        // Each match replaces the one before, so the whole walk has to finish before the result is
        // known.
        if (object.transform().canvasRect().Contains(point)) hit = &object; // later ones are on top
    });
    return hit;
}

Selectable* PressTarget(GameObject& object) {
    for (GameObject* o = &object; o; o = o->parent()) {
        // Stops at the nearest Selectable even if it is not interactable; ClickAt then drops the
        // click instead of trying an ancestor.
        if (auto* selectable = o->GetComponent<Selectable>()) return selectable;
    }
    return nullptr;
}

namespace {
// A tap anywhere else ends the edit of the focused field, as the event
// system's selection moves.
void EndOtherEdits(World& world, const Selectable* target) {
    // Collected first and ended afterwards, because EndEdit runs listeners that may change the
    // objects being walked.
    std::vector<InputField*> focused;
    world.ForEachObject([&](GameObject& object) {
        if (auto* field = object.GetComponent<InputField>(); field && field->focused() && field != target) {
            focused.push_back(field);
        }
        return true;
    });
    for (InputField* field : focused)
        field->EndEdit();
}
} // namespace

bool ClickAt(World& world, Vector2 point) {
    World::Scope scope(world);
    GameObject* hit = HitTest(world, point);
    Selectable* target = hit ? PressTarget(*hit) : nullptr;
    if (target && !target->IsInteractable()) target = nullptr;
    // Runs even when nothing was hit, and before Press, so onEndEdit listeners see the finished
    // text before the pressed element acts.
    EndOtherEdits(world, target);
    if (!target) return false;
    target->Press();
    return true;
}

} // namespace dc
