#include "server/backend/RateLimiter.h"

namespace dc::server {

bool RateLimiter::Allow(const std::string& key, int64_t nowSeconds) {
    if (perMinute <= 0) return true;
    int64_t minute = nowSeconds / 60;
    std::lock_guard lock(mutex);
    if (windows.size() > 100000)
        std::erase_if(windows, [&](const auto& entry) { return entry.second.minute != minute; });
    Window& window = windows[key];
    if (window.minute != minute) window = Window{minute, 0};
    return ++window.count <= perMinute;
}

} // namespace dc::server
