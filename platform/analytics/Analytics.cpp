#include "platform/analytics/Analytics.h"

#include "engine/core/Application.h"
#include "engine/core/Log.h"
#include "engine/core/Ticks.h"
#include "engine/core/World.h"

#include <fstream>
#include <nlohmann/json.hpp>

namespace dc {

Analytics::Analytics() {
    const std::string& folder = World::current()->application().persistentDataPath;
    if (!folder.empty()) file_ = std::filesystem::path(folder) / "analytics.jsonl";
}

Analytics& Analytics::Instance() {
    return World::current()->singleton<Analytics>();
}

void Analytics::LogEvent(const std::string& name) {
    const std::string line = nlohmann::json{{"event", name}, {"ticks", NowTicks()}}.dump();
    std::lock_guard lock(mutex_);
    events_.push_back(name);
    if (file_.empty()) return;
    std::ofstream out(file_, std::ios::app);
    out << line << '\n';
    if (!out) Debug::LogWarning("Analytics: cannot write " + file_.string());
}

std::vector<std::string> Analytics::events() const {
    std::lock_guard lock(mutex_);
    return events_;
}

} // namespace dc
