#pragma once

#include <string>

namespace dc {

class CredentialStore;

// The guest login identifier, kept under "unique_identifier" in the protected credential storage
// and created on first use as a random GUID (36-character hyphenated form) from the operating
// system's entropy, so that two devices never share one whatever their local seeds. It is a
// credential: never logged, never stored in the clear. Empty when it cannot be stored.
std::string GuestIdentifier(CredentialStore& store);

} // namespace dc
