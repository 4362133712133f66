#pragma once

#include <string>

namespace dc {

class PlayerPrefs;

// The guest login identifier from the preference "unique_identifier", created on first use as a
// random GUID (36-character hyphenated form) from the operating system's entropy, so that two
// devices never share one whatever their local seeds. It is a credential: never logged.
std::string GuestIdentifier(PlayerPrefs& prefs);

} // namespace dc
