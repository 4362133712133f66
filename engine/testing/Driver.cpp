/*
 * Drives a world from outside by object path, screen position, key name or time, and reads its
 * state back. Actions that can fail return false and leave a reason in error_, while plain queries
 * answer with false or an empty optional and leave it alone. Path lookups go through Find, which
 * opens the world's scope itself; Click and Type hold their own scope as well, because they go on
 * to act on the object.
 */
#include "engine/testing/Driver.h"

#include "engine/core/GameObject.h"
#include "engine/core/ScreenshotHook.h"
#include "engine/core/World.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/InputField.h"
#include "engine/ui/PointerInput.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/Text.h"

namespace dc {

// Returns false so that callers can record the reason and leave in one statement.
bool Driver::Fail(std::string message) {
    error_ = std::move(message);
    return false;
}

// Inactive objects are found too, which lets Click tell a missing object from an inactive one.
GameObject* Driver::Find(std::string_view path) {
    World::Scope scope(world_);
    return GameObject::FindIncludingInactive(path);
}

bool Driver::Click(std::string_view path) {
    World::Scope scope(world_);
    GameObject* object = Find(path);
    if (!object) return Fail("no object at " + std::string(path));
    if (!object->activeInHierarchy()) return Fail(std::string(path) + " is not active");
    auto* target = object->GetComponent<Selectable>();
    if (!target) return Fail(std::string(path) + " cannot be clicked");
    if (!target->IsInteractable()) return Fail(std::string(path) + " is not interactable");
    // Pressed directly, with no position involved, so an object covered by another can still be
    // clicked by path.
    target->Press();
    return true;
}

bool Driver::ClickAt(float x, float y) {
    // The namespace is needed: the plain name would find this member function.
    if (!dc::ClickAt(world_, {x, y})) {
        return Fail("nothing to press at " + std::to_string(x) + " " + std::to_string(y));
    }
    return true;
}

void Driver::Drag(Vector2 from, Vector2 to) {
    constexpr int kSteps = 10;
    PointerInput pointer(world_);
    pointer.Down(from);
    // Dragging from x 0 to 100 moves to 10, 20 and so on up to 100, so the pointer is already at
    // the end point when released. World time does not advance between the steps.
    for (int step = 1; step <= kSteps; ++step)
        pointer.Move(Vector2::Lerp(from, to, float(step) / kSteps));
    pointer.Up(to);
}

bool Driver::Type(std::string_view path, const std::string& text) {
    World::Scope scope(world_);
    GameObject* object = Find(path);
    if (!object) return Fail("no object at " + std::string(path));
    auto* field = object->GetComponent<InputField>();
    if (!field) return Fail(std::string(path) + " is not an input field");
    if (!object->activeInHierarchy() || !field->IsInteractable()) {
        return Fail(std::string(path) + " is not active and interactable");
    }
    field->Press();
    // Hands over the whole text at once, between the press and the end of editing, not key by key.
    field->SetText(text);
    field->EndEdit();
    return true;
}

void Driver::Key(const std::string& name) {
    world_.input().PressKey(name);
}

void Driver::Advance(double seconds) {
    world_.advance(seconds);
}

double Driver::AdvanceToNextEvent() {
    return world_.advanceToNextEvent();
}

std::optional<std::string> Driver::Text(std::string_view path) {
    GameObject* object = Find(path);
    if (!object) return std::nullopt;
    // The input field is asked first, so an object with both components gives the field's text. An
    // empty optional means either no object or no text on it.
    if (auto* field = object->GetComponent<InputField>()) return field->text();
    if (auto* text = object->GetComponent<dc::Text>()) return text->text;
    return std::nullopt;
}

bool Driver::IsActive(std::string_view path) {
    GameObject* object = Find(path);
    return object && object->activeInHierarchy();
}

bool Driver::Exists(std::string_view path) {
    return Find(path) != nullptr;
}

bool Driver::LogContains(std::string_view text) {
    return world_.log().Contains(text);
}

bool Driver::Screenshot(const std::filesystem::path& file) {
    auto& hook = world_.singleton<ScreenshotHook>();
    // Without a hook there is nothing to capture from, so this fails before any file is written.
    if (!hook.take) return Fail("screenshot " + file.string() + ": this world has no window (headless)");
    std::string error;
    if (!hook.take(file, error)) return Fail("screenshot " + file.string() + ": " + error);
    return true;
}

} // namespace dc
