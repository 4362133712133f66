/*
 * Walks a world's active objects in drawing order and hands each to a visitor with the rectangle
 * it is clipped to. ForEachDrawn orders the roots, and Walk then goes down each tree, narrowing
 * the rectangle at every mask.
 */
#include "engine/ui/Canvas.h"

#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/ui/RectMask2D.h"

#include <algorithm>

namespace dc {

namespace {
// An inactive object hides its whole subtree. `clip` is a copy, so a mask narrows it for its
// descendants but not for its siblings, and not for itself, as it is visited first.
void Walk(GameObject& object, Rect clip, const std::function<void(GameObject&, const Rect&)>& visit) {
    if (!object.activeSelf() || object.destroyPending()) return;
    visit(object, clip);
    if (object.GetComponent<RectMask2D>()) clip = clip.Intersect(object.transform().canvasRect());
    for (std::size_t i = 0; i < object.children().size(); ++i)
        Walk(*object.children()[i], clip, visit);
}

int SortingOrder(const GameObject& root) {
    auto* canvas = root.GetComponent<Canvas>();
    return canvas ? canvas->sortingOrder : 0;
}
} // namespace

void ForEachDrawn(World& world, const std::function<void(GameObject&, const Rect&)>& visit) {
    std::vector<GameObject*> roots;
    for (auto& root : world.sceneRoots())
        roots.push_back(root.get());
    for (auto& root : world.persistentRoots())
        roots.push_back(root.get());
    // The stable sort keeps scene roots ahead of persistent ones at equal order; a root without a
    // Canvas counts as 0.
    std::stable_sort(roots.begin(), roots.end(),
                     [](GameObject* a, GameObject* b) { return SortingOrder(*a) < SortingOrder(*b); });
    Rect canvas{0, 0, kCanvasWidth, kCanvasHeight};
    for (GameObject* root : roots)
        Walk(*root, canvas, visit);
}

} // namespace dc
