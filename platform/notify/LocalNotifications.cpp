/*
 * Keeps scheduled notifications in a list that is written to the preferences as text after each
 * change and read back in Awake, so the schedule outlives the world. Update compares due times
 * with the clock, shows what is due as a toast and a log line, and moves it to the shown list,
 * which lives in memory only.
 */
#include "platform/notify/LocalNotifications.h"

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/PlayerPrefs.h"
#include "engine/core/Ticks.h"
#include "engine/core/World.h"
#include "platform/toast/SystemToast.h"

#include <algorithm>
#include <charconv>
#include <sstream>

namespace dc {

namespace {

constexpr const char* kPendingKey = "LocalNotifications";
constexpr const char* kObjectName = "LocalNotifications";

// Records are lines of tab-separated fields: the texts lose their tabs and line breaks.
std::string Flat(std::string text) {
    // A tab left in a title would make five fields of four, and Load would drop the record.
    std::replace_if(
        text.begin(), text.end(), [](char c) { return c == '\t' || c == '\n' || c == '\r'; }, ' ');
    return text;
}

// Empty fields are kept: "2", a tab, "99" and two more tabs give four fields, the last two empty,
// so a notification without texts still loads.
std::vector<std::string> Fields(const std::string& line) {
    std::vector<std::string> fields;
    std::size_t start = 0;
    for (std::size_t tab; (tab = line.find('\t', start)) != std::string::npos; start = tab + 1)
        fields.push_back(line.substr(start, tab - start));
    fields.push_back(line.substr(start));
    return fields;
}

// The whole text must be a number that fits Int: "12x", an empty text and an overflowing value all
// fail.
template <typename Int>
bool ParseNumber(const std::string& text, Int& value) {
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc() && end == text.data() + text.size();
}

} // namespace

LocalNotifications& LocalNotifications::Of(World& world) {
    // Find and Create take no world argument, so the scope makes this world the current one for
    // them.
    World::Scope scope(world);
    if (GameObject* existing = GameObject::Find(kObjectName))
        if (auto* notifications = existing->GetComponent<LocalNotifications>()) return *notifications;
    GameObject& root = GameObject::Create(kObjectName);
    root.DontDestroyOnLoad();
    return root.AddComponent<LocalNotifications>();
}

void LocalNotifications::Awake() {
    Load();
}

void LocalNotifications::Schedule(int id, std::int64_t delayMilliseconds, const std::string& title,
                                  const std::string& message) {
    // Removing the old entry first keeps ids unique in the pending list.
    CancelPending(id);
    pending_.push_back(
        {id, NowTicks() + delayMilliseconds * (TicksPerSecond / 1000), Flat(title), Flat(message)});
    Store();
}

void LocalNotifications::CancelPending(int id) {
    const auto removed = std::erase_if(pending_, [id](const Notification& n) { return n.id == id; });
    // An unknown id changes nothing, so the preferences aren't written.
    if (removed > 0) Store();
}

void LocalNotifications::ClearShown() {
    shown_.clear();
}

void LocalNotifications::Update() {
    const std::int64_t now = NowTicks();
    bool changed = false;
    for (auto it = pending_.begin(); it != pending_.end();) {
        if (it->dueTicks > now) {
            ++it;
            continue;
        }
        // Title "A" and message "B" give "A: B"; a lone message stands without the colon, and with
        // both empty the fixed text is used.
        std::string text = it->title;
        if (!it->message.empty()) text += (text.empty() ? "" : ": ") + it->message;
        if (text.empty()) text = "Dice Court";
        world().log().Info("Notification: " + text);
        SystemToast::Of(world()).Show(text, SystemToast::kLong);
        // The entry is moved from only after its texts were read; erase then yields the next
        // entry, so the iterator stays valid.
        shown_.push_back(std::move(*it));
        it = pending_.erase(it);
        changed = true;
    }
    // One write covers all entries that came due in this call.
    if (changed) Store();
}

void LocalNotifications::Load() {
    pending_.clear();
    std::istringstream lines(world().prefs().GetString(kPendingKey));
    for (std::string line; std::getline(lines, line);) {
        const auto fields = Fields(line);
        Notification n;
        if (fields.size() != 4 || !ParseNumber(fields[0], n.id) || !ParseNumber(fields[1], n.dueTicks)) {
            // Only the damaged line is skipped; it stays in the preferences until the next Store
            // rewrites them.
            world().log().Warning("A stored notification is damaged and was dropped");
            continue;
        }
        n.title = fields[2];
        n.message = fields[3];
        pending_.push_back(std::move(n));
    }
}

void LocalNotifications::Store() {
    std::string lines;
    for (const Notification& n : pending_)
        lines += std::to_string(n.id) + '\t' + std::to_string(n.dueTicks) + '\t' + n.title + '\t' +
                 n.message + '\n';
    PlayerPrefs& prefs = world().prefs();
    prefs.SetString(kPendingKey, lines);
    prefs.Save();
}

} // namespace dc
