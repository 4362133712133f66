#pragma once

#include <string_view>

namespace dc {

// The registration dialog's e-mail check: a quoted or dotted local part that starts and ends
// with a digit or lower-case letter, "@", then a bracketed IPv4 address or dotted domain labels
// ending in a label of 2 to 24 characters. Case-sensitive: "David@..." is refused. Text that is
// not UTF-8 is refused.
bool IsValidRegistrationEmail(std::string_view email);

} // namespace dc
