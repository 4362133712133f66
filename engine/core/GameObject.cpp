/*
 * Keeps the tree of objects and tells the world when a component's activity may have changed. An
 * object is owned by its parent's list or, as a root, by one of the world's two root lists; moving
 * it moves the owning pointer, so its address stays the same. SetActive, SetParent and Attach end
 * in World::ComponentActivity, with the object's world made current first because entry points may
 * run there. Destroy only marks the subtree and queues the object; the marks then steer Attach,
 * Create and the world-wide search.
 */
#include "engine/core/GameObject.h"

#include "engine/core/World.h"

#include <algorithm>
#include <stdexcept>

namespace dc {

namespace {
World& CurrentWorld() {
    World* world = World::current();
    if (!world) throw std::logic_error("GameObject::Create needs a current world (World::Scope)");
    return *world;
}

// "a/b/c" gives "a" and leaves "b/c". Both "a" and "a/" leave an empty rest, so a trailing slash
// changes nothing for the callers.
std::string_view FirstSegment(std::string_view path, std::string_view& rest) {
    auto slash = path.find('/');
    if (slash == std::string_view::npos) {
        rest = {};
        return path;
    }
    rest = path.substr(slash + 1);
    return path.substr(0, slash);
}
} // namespace

GameObject::GameObject(Key, World& world, std::string objectName)
    : name(std::move(objectName)), world_(&world) {}

GameObject::~GameObject() = default;

GameObject& GameObject::Create(std::string name, GameObject* parent) {
    // A parent brings its own world; only a root needs a current one.
    World& world = parent ? parent->world() : CurrentWorld();
    auto owned = std::make_unique<GameObject>(Key{}, world, std::move(name));
    GameObject& object = *owned;
    if (parent) {
        object.parent_ = parent;
        parent->children_.push_back(std::move(owned));
        // A child made under an object awaiting destruction shares its fate, so Attach will not
        // announce its components either.
        if (parent->destroyPending_) object.destroyPending_ = true;
    } else {
        world.sceneRoots_.push_back(std::move(owned));
    }
    return object;
}

bool GameObject::activeInHierarchy() const {
    for (const GameObject* o = this; o; o = o->parent_) {
        if (!o->active_) return false;
    }
    return true;
}

void GameObject::RefreshActivity(bool parentActive) {
    // The parent's state is handed down, which spares each level a climb to the root.
    bool active = parentActive && active_;
    // Entry points may add components or children; indices stay valid.
    for (std::size_t i = 0; i < components_.size(); ++i)
        world_->ComponentActivity(*components_[i], active);
    // An inactive child's subtree stays inactive either way: nothing there to tell.
    for (std::size_t i = 0; i < children_.size(); ++i)
        if (children_[i]->active_) children_[i]->RefreshActivity(active);
}

void GameObject::SetActive(bool active) {
    if (active_ == active) return;
    active_ = active;
    World::Scope scope(*world_);
    RefreshActivity(parent_ ? parent_->activeInHierarchy() : true);
}

// The component must have its object and be in the list before ComponentActivity, since its entry
// points may use both. The reference stays good because only the owning pointer moves.
void GameObject::Attach(std::unique_ptr<Component> component) {
    Component& c = *component;
    c.gameObject_ = this;
    components_.push_back(std::move(component));
    if (destroyPending_) return;
    World::Scope scope(*world_);
    world_->ComponentActivity(c, activeInHierarchy());
}

// The list that owns this object. The answer depends on parent_ and persistentRoot_, so it must be
// taken before either changes.
std::vector<std::unique_ptr<GameObject>>& GameObject::siblings() const {
    if (parent_) return parent_->children_;
    return persistentRoot_ ? world_->persistentRoots_ : world_->sceneRoots_;
}

const GameObject& GameObject::root() const {
    const GameObject* o = this;
    while (o->parent_)
        o = o->parent_;
    return *o;
}

void GameObject::SetParent(GameObject* parent) {
    if (parent == parent_) return;
    // Checked before anything is changed, so the throw leaves the tree as it was.
    for (GameObject* p = parent; p; p = p->parent_) {
        if (p == this) throw std::logic_error("SetParent would make " + name + " its own ancestor");
    }
    // Read through the old root: an object that leaves a persistent tree to become a root stays
    // persistent.
    bool wasPersistent = persistent();
    auto& from = siblings();
    auto it = std::find_if(from.begin(), from.end(), [this](auto& o) { return o.get() == this; });
    // From here to the push_back below, only this local pointer keeps the object alive.
    std::unique_ptr<GameObject> owned = std::move(*it);
    from.erase(it);
    parent_ = parent;
    if (parent) {
        parent->children_.push_back(std::move(owned));
    } else {
        persistentRoot_ = wasPersistent;
        (wasPersistent ? world_->persistentRoots_ : world_->sceneRoots_).push_back(std::move(owned));
    }
    // Leaving (or joining) a tree that is being destroyed decides its fate.
    RefreshDestroyPending();
    World::Scope scope(*world_);
    RefreshActivity(parent ? parent->activeInHierarchy() : true);
}

void GameObject::RefreshDestroyPending() {
    // An object queued itself stays marked wherever it is moved; one marked only through its
    // parent loses the mark on leaving. Parents are settled before their children, which read the
    // parent's result.
    destroyPending_ = queuedForDestroy_ || (parent_ && parent_->destroyPending_);
    for (auto& child : children_)
        child->RefreshDestroyPending();
}

void GameObject::SetAsLastSibling() {
    SetSiblingIndex(static_cast<int>(siblings().size()) - 1);
}
void GameObject::SetAsFirstSibling() {
    SetSiblingIndex(0);
}

int GameObject::GetSiblingIndex() const {
    // From the back: objects brought to the front again and again (pawns) sit there.
    auto& list = siblings();
    for (std::size_t i = list.size(); i-- > 0;) {
        if (list[i].get() == this) return static_cast<int>(i);
    }
    return -1;
}

void GameObject::SetSiblingIndex(int index) {
    auto& list = siblings();
    int from = GetSiblingIndex();
    // Out-of-range indices go to the nearest end: in a list of four, -5 becomes 0 and 99 becomes
    // 3.
    int to = std::clamp(index, 0, static_cast<int>(list.size()) - 1);
    if (from < 0 || from == to) return;
    auto first = list.begin();
    // Rotating keeps the order of the others. In A B C D, moving B to 3 gives A C D B; moving D to
    // 1 gives A D B C.
    if (from < to) {
        std::rotate(first + from, first + from + 1, first + to + 1);
    } else {
        std::rotate(first + to, first + from, first + from + 1);
    }
}

GameObject* GameObject::FindChild(std::string_view path) const {
    if (path.empty()) return nullptr;
    std::string_view rest;
    std::string_view head = FirstSegment(path, rest);
    for (auto& child : children_) {
        if (child->name != head) continue;
        if (rest.empty()) return child.get();
        // A failed branch does not end the search: if two children are named "a" and only the
        // second holds "b", "a/b" is still found.
        if (auto* found = child->FindChild(rest)) return found;
    }
    return nullptr;
}

namespace {
// Depth-first, in hierarchy order: the first object named like the path's
// first segment below which the rest of the path resolves.
GameObject* FindInWorld(std::string_view path, bool includeInactive) {
    World* world = World::current();
    if (!world || path.empty()) return nullptr;
    bool rooted = path.front() == '/';
    if (rooted) path.remove_prefix(1);
    std::string_view rest;
    std::string_view head = FirstSegment(path, rest);
    GameObject* found = nullptr;
    world->ForEachObject([&](GameObject& object) {
        if (found) return false;
        // An inactive object hides its whole subtree from Find.
        if (!includeInactive && !object.activeSelf()) return false;
        if (object.name == head && !object.destroyPending()) {
            GameObject* target = rest.empty() ? &object : object.FindChild(rest);
            // FindChild ignores activity, so a target below the matched object needs its own
            // check.
            if (target && (includeInactive || target->activeInHierarchy())) {
                found = target;
                return false;
            }
        }
        // After a leading slash only roots may match the first segment, so the walk does not go
        // below them.
        return !rooted;
    });
    return found;
}
} // namespace

GameObject* GameObject::Find(std::string_view name) {
    return FindInWorld(name, false);
}
GameObject* GameObject::FindIncludingInactive(std::string_view path) {
    return FindInWorld(path, true);
}

std::string GameObject::path() const {
    std::string result = name;
    for (const GameObject* o = parent_; o; o = o->parent_)
        result = o->name + "/" + result;
    return result;
}

void GameObject::MarkDestroyPending() {
    destroyPending_ = true;
    for (auto& child : children_)
        child->MarkDestroyPending();
}

void GameObject::Destroy(GameObject& object) {
    // Also true when an ancestor was destroyed, whose end takes this object along; it is not
    // queued twice.
    if (object.destroyPending_) return;
    object.MarkDestroyPending();
    object.world_->QueueDestroy(object);
}

void GameObject::DontDestroyOnLoad() {
    // Persistence belongs to a whole tree, so calling this on a child moves its root, and
    // everything below it, to the persistent list.
    GameObject& top = const_cast<GameObject&>(root());
    if (top.persistentRoot_) return;
    auto& scene = world_->sceneRoots_;
    auto it = std::find_if(scene.begin(), scene.end(), [&top](auto& o) { return o.get() == &top; });
    if (it == scene.end()) return;
    std::unique_ptr<GameObject> owned = std::move(*it);
    scene.erase(it);
    top.persistentRoot_ = true;
    world_->persistentRoots_.push_back(std::move(owned));
}

bool GameObject::persistent() const {
    return root().persistentRoot_;
}

} // namespace dc
