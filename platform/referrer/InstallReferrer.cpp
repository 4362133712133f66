/*
 * Posts a task to the world that answers with the configured text, code 0 and no error, even when
 * the text is empty.
 */
#include "platform/referrer/InstallReferrer.h"

#include "engine/core/World.h"

namespace dc {

void InstallReferrerClient::GetInstallReferrer(
    World& world, std::string configuredReferrer,
    std::function<void(std::optional<ReferrerDetails>, int, const std::string&)> answer) {
    world.post([referrer = std::move(configuredReferrer), answer = std::move(answer)] {
        ReferrerDetails details;
        details.installReferrer = referrer;
        answer(details, 0, "");
    });
}

} // namespace dc
