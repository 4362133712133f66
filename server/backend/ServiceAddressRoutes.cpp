#include "server/backend/Backend.h"

namespace dc::server {

// A client is given the back-end's address only; this tells it where the rest is.
nlohmann::json GetServiceAddresses(Backend& backend, const Call&) {
    const ServiceAddresses& services = backend.options.services;
    return {{"host", services.host},
            {"relay", services.relay},
            {"chat", services.chat},
            {"maker", services.maker},
            {"social", services.social},
            {"makerAppKey", services.makerAppKey},
            {"makerAppSecret", services.makerAppSecret}};
}

} // namespace dc::server
