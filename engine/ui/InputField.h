#pragma once

#include "engine/core/Event.h"
#include "engine/ui/Selectable.h"

#include <string>

namespace dc {

class Text;

// A one-line text box. `textComponent` shows the text, `placeholder` shows
// while it is empty. characterLimit counts characters (UTF-8 code points);
// 0 is no limit.
class InputField final : public Selectable {
public:
    Text* textComponent = nullptr;
    GameObject* placeholder = nullptr;
    int characterLimit = 0;
    // A password field shows one "*" per character instead of the text.
    bool isPassword = false;
    Event<const std::string&> onValueChanged;
    Event<const std::string&> onEndEdit;

    const std::string& text() const { return text_; }
    // Sets the text as code does (limit applied, onValueChanged fires).
    void SetText(std::string text);
    // The player typed `typed` at the end.
    void Append(const std::string& typed);
    void Backspace();
    // The player finished editing (onEndEdit fires).
    void EndEdit();
    bool focused() const { return focused_; }
    void Press() override { focused_ = true; }

    void Start() override { Show(); }
    void OnDisable() override { focused_ = false; }

private:
    void Show();
    std::string text_;
    bool focused_ = false;
};

} // namespace dc
