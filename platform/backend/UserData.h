#pragma once

#include <map>
#include <string>

namespace dc {

// One entry of an account's user-data record, as the back-end returns it.
struct UserDataRecord {
    std::string Value;
    std::string LastUpdated; // ISO 8601, UTC
    std::string Permission;  // "Public" or "Private"
};

using UserDataMap = std::map<std::string, UserDataRecord>;

// Keys and values to write; every value is text.
using UserDataUpdate = std::map<std::string, std::string>;

enum class UserDataPermission { Public, Private };

} // namespace dc
