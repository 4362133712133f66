/*
 * Makes the keys queued since the last frame the down set for one frame, replacing the previous
 * set.
 */
#include "engine/core/Input.h"

namespace dc {

bool Input::FindKeyDown(std::string_view name) const {
    return down_.find(name) != down_.end();
}

void Input::BeginFrame() {
    if (down_.empty() && queued_.empty()) return;
    down_.clear();
    for (auto& key : queued_)
        down_.insert(std::move(key));
    queued_.clear();
}

} // namespace dc
