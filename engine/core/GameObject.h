#pragma once

#include "engine/core/Component.h"
#include "engine/core/RectTransform.h"

#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

namespace dc {

class World;

// A node of the scene: name, active flag, parent and children in sibling
// order (later siblings are drawn on top), a RectTransform and components.
// Objects are owned by their parent, or by the world for root objects.
class GameObject {
    struct Key {};

public:
    // A new active object in the current world's active scene, the last
    // child of `parent` (or a root object).
    static GameObject& Create(std::string name, GameObject* parent = nullptr);
    GameObject(Key, World& world, std::string name);
    ~GameObject();
    GameObject(const GameObject&) = delete;
    GameObject& operator=(const GameObject&) = delete;

    std::string name;

    bool activeSelf() const { return active_; }
    bool activeInHierarchy() const;
    void SetActive(bool active);

    GameObject* parent() const { return parent_; }
    // Keeps the anchored position (Unity's SetParent(p, false)).
    void SetParent(GameObject* parent);
    const std::vector<std::unique_ptr<GameObject>>& children() const { return children_; }
    int childCount() const { return static_cast<int>(children_.size()); }
    GameObject& GetChild(int index) const { return *children_.at(static_cast<std::size_t>(index)); }
    void SetAsLastSibling();
    void SetAsFirstSibling();
    void SetSiblingIndex(int index);
    int GetSiblingIndex() const;

    // The descendant at "A/B" below this object, active or not (Unity's
    // transform.Find; also transform().Find).
    GameObject* FindChild(std::string_view path) const;
    // The first active object with this name (or "A/B" path) in the active
    // scene and the persistent objects, in hierarchy order.
    static GameObject* Find(std::string_view name);
    // As Find, active or not.
    static GameObject* FindIncludingInactive(std::string_view path);
    // "Root/Parent/Name", for messages.
    std::string path() const;

    RectTransform& transform() { return transform_; }
    const RectTransform& transform() const { return transform_; }

    template <class T, class... Args>
    T& AddComponent(Args&&... args) {
        auto component = std::make_unique<T>(std::forward<Args>(args)...);
        component->typeNumber_ = ComponentTypeNumber<T>();
        T& ref = *component;
        Attach(std::move(component));
        return ref;
    }
    template <class T>
    T* GetComponent() const {
        for (auto& c : components_) {
            if (c->destroyed_) continue;
            if (auto* t = As<T>(*c)) return t;
        }
        return nullptr;
    }
    template <class T>
    T* GetComponentInChildren(bool includeInactive = false) const {
        if (!includeInactive && !activeInHierarchy()) return nullptr;
        if (auto* t = GetComponent<T>()) return t;
        for (auto& child : children_) {
            if (!includeInactive && !child->active_) continue;
            if (auto* t = child->GetComponentInChildren<T>(includeInactive)) return t;
        }
        return nullptr;
    }
    template <class T>
    std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const {
        std::vector<T*> found;
        if (includeInactive || activeInHierarchy()) CollectInChildren(found, includeInactive);
        return found;
    }
    const std::vector<std::unique_ptr<Component>>& components() const { return components_; }

    // Destroys the object, its children and components at the end of the
    // frame; from now on they get no Update.
    static void Destroy(GameObject& object);
    bool destroyPending() const { return destroyPending_; }
    // Keeps the object's root alive across scene loads.
    void DontDestroyOnLoad();
    bool persistent() const;

    World& world() const { return *world_; }

private:
    friend class World;

    // `c` as a T, or nullptr. A final class has no subclasses, so its type
    // number decides alone; other types may be bases or interfaces.
    template <class T>
    static T* As(Component& c) {
        if constexpr (std::is_base_of_v<Component, T>) {
            if (c.typeNumber_ == ComponentTypeNumber<T>()) return static_cast<T*>(&c);
            if constexpr (std::is_final_v<T>) return nullptr;
        }
        return dynamic_cast<T*>(&c);
    }

    template <class T>
    void CollectInChildren(std::vector<T*>& found, bool includeInactive) const {
        for (auto& c : components_) {
            if (c->destroyed_) continue;
            if (auto* t = As<T>(*c)) found.push_back(t);
        }
        for (auto& child : children_) {
            if (includeInactive || child->active_) child->CollectInChildren(found, includeInactive);
        }
    }
    void Attach(std::unique_ptr<Component> component);
    // Delivers Awake / OnEnable / OnDisable after an activity change.
    void RefreshActivity(bool parentActive);
    std::vector<std::unique_ptr<GameObject>>& siblings() const;
    const GameObject& root() const;
    void MarkDestroyPending();
    void RefreshDestroyPending();

    World* world_;
    GameObject* parent_ = nullptr;
    std::vector<std::unique_ptr<GameObject>> children_;
    std::vector<std::unique_ptr<Component>> components_;
    RectTransform transform_{*this};
    bool active_ = true;
    bool destroyPending_ = false;
    bool queuedForDestroy_ = false;
    bool persistentRoot_ = false;
};

} // namespace dc
