#pragma once

#include "engine/core/Event.h"

#include <functional>
#include <map>
#include <optional>
#include <string>

namespace dc {

class World;

// Scenes are built in code: a scene is a function that creates its objects.
// LoadScene takes effect at the end of the frame: the objects that are not
// persistent are destroyed, the scene is built, sceneLoaded runs.
class SceneManager {
public:
    using Builder = std::function<void(World&)>;

    void Register(std::string name, Builder build);
    bool HasScene(const std::string& name) const { return scenes_.contains(name); }
    void LoadScene(std::string name) { pending_ = std::move(name); }
    const std::string& activeSceneName() const { return active_; }
    Event<const std::string&> sceneLoaded;

private:
    friend class World;
    std::map<std::string, Builder> scenes_;
    std::optional<std::string> pending_;
    std::string active_;
};

} // namespace dc
