/*
 * Records analytics events in memory and, when the world has a data folder, as JSON lines in a
 * file there. StartSession and LogEvent build the line and pass it to Append, whose lock keeps the
 * list and the file in the same order.
 */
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

void Analytics::StartSession(const std::string& channel) {
    Append("session_start",
           nlohmann::json{{"event", "session_start"}, {"channel", channel}, {"ticks", NowTicks()}}.dump());
}

void Analytics::LogEvent(const std::string& name) {
    Append(name, nlohmann::json{{"event", name}, {"ticks", NowTicks()}}.dump());
}

void Analytics::Append(const std::string& name, const std::string& line) {
    std::lock_guard lock(mutex_);
    // Recorded before the file is considered, so events() is complete even when nothing can be
    // written.
    events_.push_back(name);
    if (file_.empty()) return;
    // A failure to create the folder is not handled here: opening the file then fails too, and the
    // check below logs it.
    std::error_code ignored;
    std::filesystem::create_directories(file_.parent_path(), ignored);
    // Append mode keeps the lines of earlier runs.
    std::ofstream out(file_, std::ios::app);
    out << line << '\n';
    if (!out) Debug::LogWarning("Analytics: cannot write " + file_.string());
}

std::vector<std::string> Analytics::events() const {
    std::lock_guard lock(mutex_);
    return events_;
}

} // namespace dc
