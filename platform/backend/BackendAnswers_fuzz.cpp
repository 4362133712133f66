#include "platform/backend/BackendAnswers.h"

#include <cstddef>
#include <cstdint>
#include <string>

// Any answer body the back-end could send: the readers must never crash or throw.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string body(reinterpret_cast<const char*>(data), size);
    nlohmann::json answer = nlohmann::json::parse(body, nullptr, false);
    dc::ReadLoginAnswer(answer);
    dc::ReadUserData(answer);
    dc::ReadFriends(answer);
    dc::ReadRelayToken(answer);
    dc::ReadError(400, body);
    return 0;
}
