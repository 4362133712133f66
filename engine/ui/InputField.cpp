/*
 * Holds the field's text and mirrors it to the Text component and the placeholder. Append and
 * Backspace go through SetText, which keeps the limit, the display and onValueChanged in one
 * place.
 */
#include "engine/ui/InputField.h"

#include "engine/core/GameObject.h"
#include "engine/ui/Text.h"

namespace dc {

namespace {
bool IsContinuation(unsigned char c) {
    // UTF-8 continuation bytes have the form 10xxxxxx, so counting the other bytes counts code
    // points.
    return (c & 0xC0) == 0x80;
}

// The first `limit` code points of `text`.
std::string Truncate(const std::string& text, int limit) {
    if (limit <= 0) return text;
    int count = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (IsContinuation(static_cast<unsigned char>(text[i]))) continue;
        // Cuts where the first code point over the limit begins, so none is split: "añb" with
        // limit 2 keeps 3 bytes, "añ".
        if (count == limit) return text.substr(0, i);
        ++count;
    }
    return text;
}
} // namespace

void InputField::SetText(std::string text) {
    std::string limited = Truncate(text, characterLimit);
    // Compared after the limit is applied, so typing into a full field fires no event.
    if (limited == text_) return;
    text_ = std::move(limited);
    Show();
    onValueChanged.Invoke(text_);
}

void InputField::Append(const std::string& typed) {
    SetText(text_ + typed);
}

void InputField::Backspace() {
    if (text_.empty()) return;
    std::size_t end = text_.size() - 1;
    // Steps back to the lead byte, to remove a whole code point.
    while (end > 0 && IsContinuation(static_cast<unsigned char>(text_[end])))
        --end;
    SetText(text_.substr(0, end));
}

void InputField::EndEdit() {
    // Cleared first, so listeners find the field no longer focused.
    focused_ = false;
    onEndEdit.Invoke(text_);
}

void InputField::Show() {
    if (textComponent) {
        if (!isPassword) {
            textComponent->text = text_;
        } else {
            textComponent->text.clear();
            for (char c : text_)
                if (!IsContinuation(static_cast<unsigned char>(c))) textComponent->text += '*';
        }
    }
    if (placeholder) placeholder->SetActive(text_.empty());
}

} // namespace dc
