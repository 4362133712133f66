#pragma once

#include <memory>
#include <utility>

namespace dc {

// Guards callbacks that may arrive after their component was destroyed: a guarded callback
// does nothing once the Lifetime that made it is gone.
class Lifetime {
public:
    template <class F>
    auto Guard(F fn) const {
        return [alive = std::weak_ptr<const int>(token_), fn = std::move(fn)](auto&&... args) {
            if (!alive.expired()) fn(std::forward<decltype(args)>(args)...);
        };
    }

private:
    std::shared_ptr<const int> token_ = std::make_shared<const int>(0);
};

} // namespace dc
