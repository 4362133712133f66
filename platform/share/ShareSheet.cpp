/*
 * Puts the shared text on the clipboard, remembers it for later queries and, if a logger was
 * given, writes one line about it.
 */
#include "platform/share/ShareSheet.h"

namespace dc {

void ShareSheet::ShareText(const std::string& title, const std::string& text) {
    clipboard_.SetText(text);
    lastShared_ = text;
    // The check matters because calling an empty std::function throws.
    if (log_) log_("Share (" + title + "), copied to the clipboard: " + text);
}

void ShareSheet::ShareFile(const std::string& title, const std::string& text,
                           const std::filesystem::path& file) {
    clipboard_.SetText(text);
    lastShared_ = text;
    lastSharedFile_ = file;
    if (log_)
        log_("Share (" + title + "), file " + file.string() + ", text copied to the clipboard: " + text);
}

} // namespace dc
