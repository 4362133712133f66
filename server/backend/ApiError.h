#pragma once

#include <stdexcept>
#include <string>

namespace dc::server {

// A refused request: the HTTP status, the error's name and the message the client shows or logs.
struct ApiError : std::runtime_error {
    ApiError(int status, std::string error, const std::string& message)
        : std::runtime_error(message), status(status), error(std::move(error)) {}

    int status;
    std::string error;
};

inline ApiError InvalidParams(const std::string& message) {
    return ApiError(400, "InvalidParams", message);
}

} // namespace dc::server
