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
        changed->push_back({++lastId_, std::move(listener), std::make_shared<bool>(false)});
        listeners_ = std::move(changed);
        return lastId_;
    }
    void RemoveListener(std::uint64_t id) {
        auto changed = Copy();
        std::erase_if(*changed, [id](const Entry& e) {
            if (e.id == id) *e.removed = true;
            return e.id == id;
        });
        listeners_ = std::move(changed);
    }
    void RemoveAllListeners() {
        if (listeners_)
            for (const Entry& entry : *listeners_)
                *entry.removed = true;
        listeners_.reset();
    }
    std::size_t listenerCount() const { return listeners_ ? listeners_->size() : 0; }

    // A listener added by a listener runs from the next call; one removed by a listener is
    // not called after its removal (its owner may be gone).
    void Invoke(Args... args) const {
        if (!listeners_) return;
        // Changes replace the list, so this one stays as it is while it runs.
        std::shared_ptr<const std::vector<Entry>> snapshot = listeners_;
        for (auto& entry : *snapshot) {
            if (*entry.removed) continue;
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
        std::shared_ptr<bool> removed; // shared by the copies of the list
    };
    std::shared_ptr<std::vector<Entry>> Copy() const {
        return listeners_ ? std::make_shared<std::vector<Entry>>(*listeners_)
                          : std::make_shared<std::vector<Entry>>();
    }

    std::shared_ptr<const std::vector<Entry>> listeners_; // never changed in place
    std::uint64_t lastId_ = 0;
};

} // namespace dc
