#pragma once

#include <string>

namespace dc::QiriSDK {

// The system toast. On Android (the default platform of the client) it is shown by the
// device's toast stand-in; elsewhere it only writes "Toast: " and the text to the log.
struct Toast {
    static constexpr int LENGTH_SHOT = 0;
    static constexpr int LENGTH_LONG = 1;

    static void Show(const std::string& text, int length);
};

} // namespace dc::QiriSDK
