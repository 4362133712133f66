/*
 * Returns the guest identifier held in the credential store, or creates one and hands it out only
 * after the store has accepted it.
 */
#include "account/GuestIdentifier.h"

#include "engine/core/Log.h"
#include "platform/credentials/CredentialStore.h"

#include <cstdio>
#include <random>

namespace dc {

namespace {

std::string NewGuid() {
    std::random_device device;
    unsigned char bytes[16];
    for (unsigned char& byte : bytes)
        byte = static_cast<unsigned char>(device());
    // These two lines set the version and variant bits of a random (version 4) UUID: 0xff becomes
    // 0x4f in byte 6 and 0xbf in byte 8.
    bytes[6] = (bytes[6] & 0x0f) | 0x40;
    bytes[8] = (bytes[8] & 0x3f) | 0x80;
    // Room for 32 hex digits, 4 hyphens and the terminating zero.
    char text[37];
    std::snprintf(text, sizeof text, "%02x%02x%02x%02x-%02x%02x-%02x%02x-%02x%02x-%02x%02x%02x%02x%02x%02x",
                  bytes[0], bytes[1], bytes[2], bytes[3], bytes[4], bytes[5], bytes[6], bytes[7], bytes[8],
                  bytes[9], bytes[10], bytes[11], bytes[12], bytes[13], bytes[14], bytes[15]);
    return text;
}

} // namespace

std::string GuestIdentifier(CredentialStore& store) {
    // A stored value is returned as it is, without checking its form.
    if (std::optional<std::string> stored = store.Get(CredentialStore::kGuestId)) return *stored;
    const std::string guestId = NewGuid();
    std::string error;
    if (!store.Set(CredentialStore::kGuestId, guestId, error)) {
        // A guest that cannot be kept would be a new account at every start.
        Debug::LogError("Cannot keep the guest identifier: " + error);
        return "";
    }
    return guestId;
}

} // namespace dc
