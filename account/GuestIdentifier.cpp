#include "account/GuestIdentifier.h"

#include "engine/core/PlayerPrefs.h"

#include <cstdio>
#include <random>

namespace dc {

namespace {

constexpr const char* kGuestIdKey = "unique_identifier";

std::string NewGuid() {
    std::random_device device;
    unsigned char bytes[16];
    for (unsigned char& byte : bytes)
        byte = static_cast<unsigned char>(device());
    bytes[6] = (bytes[6] & 0x0f) | 0x40;
    bytes[8] = (bytes[8] & 0x3f) | 0x80;
    char text[37];
    std::snprintf(text, sizeof text, "%02x%02x%02x%02x-%02x%02x-%02x%02x-%02x%02x-%02x%02x%02x%02x%02x%02x",
                  bytes[0], bytes[1], bytes[2], bytes[3], bytes[4], bytes[5], bytes[6], bytes[7], bytes[8],
                  bytes[9], bytes[10], bytes[11], bytes[12], bytes[13], bytes[14], bytes[15]);
    return text;
}

} // namespace

std::string GuestIdentifier(PlayerPrefs& prefs) {
    std::string guestId = prefs.GetString(kGuestIdKey, "");
    if (guestId.empty()) {
        guestId = NewGuid();
        prefs.SetString(kGuestIdKey, guestId);
        prefs.Save();
    }
    return guestId;
}

} // namespace dc
