// Request bodies come from anyone: parsing and reading fields must refuse, never crash.
#include "server/backend/ApiError.h"
#include "server/backend/Request.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    try {
        nlohmann::json body =
            dc::server::ParseRequestBody(std::string_view(reinterpret_cast<const char*>(data), size));
        dc::server::OptionalString(body, "PlayFabId", 1, 100);
        dc::server::OptionalBool(body, "CreateAccount", false);
        dc::server::RequireString(body, "CustomId", 1, 100);
    } catch (const dc::server::ApiError&) {
    }
    return 0;
}
