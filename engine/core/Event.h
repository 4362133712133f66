#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace dc {

void ReportListenerError(const std::string& what);

// A multicast callback, like a Unity event: listeners run in the order they
// were added. A listener that throws is logged and the others still run.
template <class... Args>
class Event {
public:
    using Listener = std::function<void(Args...)>;

    // Returns an id for RemoveListener.
    std::uint64_t AddListener(Listener listener) {
        auto changed = Copy();
        changed->push_back({++lastId_, std::move(listener)});
        listeners_ = std::move(changed);
        return lastId_;
    }
    void RemoveListener(std::uint64_t id) {
        auto changed = Copy();
        std::erase_if(*changed, [id](const Entry& e) { return e.id == id; });
        listeners_ = std::move(changed);
    }
    void RemoveAllListeners() { listeners_.reset(); }
    std::size_t listenerCount() const { return listeners_ ? listeners_->size() : 0; }

    // Listeners added or removed by a listener take effect from the next call.
    void Invoke(Args... args) const {
        if (!listeners_) return;
        // Changes replace the list, so this one stays as it is while it runs.
        std::shared_ptr<const std::vector<Entry>> snapshot = listeners_;
        for (auto& entry : *snapshot) {
            try {
                entry.fn(args...);
            } catch (const std::exception& e) {
                ReportListenerError(e.what());
            } catch (...) {
                ReportListenerError("unknown exception");
            }
        }
    }

private:
    struct Entry {
        std::uint64_t id;
        Listener fn;
    };
    std::shared_ptr<std::vector<Entry>> Copy() const {
        return listeners_ ? std::make_shared<std::vector<Entry>>(*listeners_)
                          : std::make_shared<std::vector<Entry>>();
    }

    std::shared_ptr<const std::vector<Entry>> listeners_; // never changed in place
    std::uint64_t lastId_ = 0;
};

} // namespace dc
