/*
 * Reads the configured id afresh on each call, so a value replaced at start-up is seen; blank text
 * gives "".
 */
#include "account/ClientServices.h"

#include "account/StaticStrings.h"

namespace dc {

std::string RelayAppId() {
    const std::string& id = StaticStrings::PhotonAppID;
    const auto first = id.find_first_not_of(" \t\r\n");
    if (first == std::string::npos) return "";
    return id.substr(first, id.find_last_not_of(" \t\r\n") - first + 1);
}

} // namespace dc
