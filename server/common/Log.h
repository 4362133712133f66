#pragma once

#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>

namespace dc::server {

using LogField = std::pair<std::string_view, std::string>;

// Writes one JSON line {"ts":…,"level":…,"event":…, fields…} to standard error. Thread-safe.
// Callers never pass secrets (passwords, tickets, tokens, guest identifiers) as fields.
void LogEvent(std::string_view level, std::string_view event, std::initializer_list<LogField> fields = {});

// Lines below this level ("debug" < "info" < "warn" < "error") are dropped; default "info".
void SetLogLevel(std::string_view level);

} // namespace dc::server
