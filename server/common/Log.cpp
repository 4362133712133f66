/*
 * Builds one JSON object per event and writes it to standard error, after dropping events ranked
 * below a process-wide minimum.
 */
#include "server/common/Log.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <nlohmann/json.hpp>

namespace dc::server {
namespace {

// An unknown level ranks 3, like "error": passed to LogEvent it is still written, passed to
// SetLogLevel it drops the levels below error.
int Rank(std::string_view level) {
    if (level == "debug") return 0;
    if (level == "info") return 1;
    if (level == "warn") return 2;
    return 3;
}

std::atomic<int> minimumRank{1};

} // namespace

void SetLogLevel(std::string_view level) {
    minimumRank = Rank(level);
}

void LogEvent(std::string_view level, std::string_view event, std::initializer_list<LogField> fields) {
    if (Rank(level) < minimumRank) return;
    auto now = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::system_clock::now().time_since_epoch());
    nlohmann::json line;
    line["ts"] = double(now.count()) / 1000.0;
    line["level"] = level;
    line["event"] = event;
    for (const auto& [name, value] : fields)
        line[std::string(name)] = value;
    // Bytes that are not valid UTF-8 become replacement characters; the default handler would
    // throw here.
    std::string text = line.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
    // One fwrite per line keeps lines of different threads whole.
    std::fwrite(text.data(), 1, text.size(), stderr);
}

} // namespace dc::server
