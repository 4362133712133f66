#pragma once

#include "engine/core/Routine.h"

#include <functional>
#include <optional>
#include <string>

namespace dc {

// GET and POST as routines over the world's asynchronous HTTP client. The answer is the body
// text, or no answer. Stopping the routine drops its request.
struct HttpHelper {
    using Answer = std::function<void(std::optional<std::string>)>;

    // Any failure (transport or HTTP error status) gives no answer and logs the error text.
    static Routine RequestGet(std::string url, Answer action);
    // POSTs `postData` as "application/json". Only a transport failure gives no answer; the
    // body of an HTTP error status is handed on.
    static Routine RequestPost(std::string url, std::string postData, Answer action);
};

} // namespace dc
