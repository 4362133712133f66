#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace dc {

class World;

// What the app store knows about how the application was installed.
struct ReferrerDetails {
    std::string installReferrer;
    int64_t referrerClickTimestampSeconds = 0;
    int64_t installBeginTimestampSeconds = 0;
    bool googlePlayInstantParam = false;
};

// The app store's install-referrer service, on the desktop: the referrer is a configured text
// (empty: the store knows none). The answer arrives in a later frame, as the store's would.
struct InstallReferrerClient {
    static void GetInstallReferrer(
        World& world, std::string configuredReferrer,
        std::function<void(std::optional<ReferrerDetails>, int responseCode, const std::string& error)>
            answer);
};

} // namespace dc
