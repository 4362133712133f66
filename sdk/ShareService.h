#pragma once

#include <string>

namespace dc::QiriSDK {

// Opens the device's share sheet for a text (the desktop stand-in: clipboard and log).
void ShareText(const std::string& title, const std::string& content);

} // namespace dc::QiriSDK
