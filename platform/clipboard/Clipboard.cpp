/*
 * Uses the desktop clipboard while SDL video runs, and the object's own text when it does not or
 * the desktop has none.
 */
#include "platform/clipboard/Clipboard.h"

#include <SDL.h>

namespace dc {

namespace {

bool SystemClipboardAvailable() {
    return SDL_WasInit(SDL_INIT_VIDEO) != 0;
}

} // namespace

void Clipboard::SetText(const std::string& text) {
    text_ = text;
    if (SystemClipboardAvailable()) SDL_SetClipboardText(text.c_str());
}

std::string Clipboard::GetText() const {
    if (SystemClipboardAvailable() && SDL_HasClipboardText()) {
        char* text = SDL_GetClipboardText();
        std::string copy = text ? text : "";
        // SDL allocated this text, so SDL_free must release it.
        SDL_free(text);
        return copy;
    }
    return text_;
}

} // namespace dc
