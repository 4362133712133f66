#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <future>
#include <mutex>
#include <optional>
#include <queue>
#include <string>
#include <unordered_map>
#include <vector>

namespace dc::maker {

// The answers of requests already carried out, by a key that names the request (its signature),
// for as long as the same request could be accepted again. A repeat, also one arriving while the
// first is still being answered, gets the first answer and has no effect of its own. Memory is
// bounded: when full, new requests are refused until entries expire. Thread-safe.
template <typename Answer>
class ReplayMemory {
public:
    explicit ReplayMemory(size_t maxEntries) : maxEntries(maxEntries) {}

    // The answer of the first request under `key`, carrying it out now if there was none;
    // nullopt when the memory is full. `keep(answer)` says whether an answer is remembered (a
    // failure of the server is not: the same request may then be tried again).
    std::optional<Answer> Once(const std::string& key, int64_t expiresAt, int64_t now,
                               const std::function<Answer()>& carryOut,
                               const std::function<bool(const Answer&)>& keep) {
        std::promise<Answer> promise;
        std::optional<std::shared_future<Answer>> first;
        {
            std::lock_guard lock(mutex);
            Forget(now);
            if (auto found = answers.find(key); found != answers.end())
                first = found->second;
            else if (expiries.size() >= maxEntries)
                return std::nullopt;
            else {
                answers.emplace(key, promise.get_future().share());
                expiries.push({expiresAt, key});
            }
        }
        if (first) return first->get();
        Answer answer = carryOut();
        promise.set_value(answer);
        if (!keep(answer)) {
            std::lock_guard lock(mutex);
            answers.erase(key);
        }
        return answer;
    }

private:
    using Expiry = std::pair<int64_t, std::string>;

    void Forget(int64_t now) {
        while (!expiries.empty() && expiries.top().first < now) {
            answers.erase(expiries.top().second);
            expiries.pop();
        }
    }

    const size_t maxEntries;
    std::mutex mutex;
    std::unordered_map<std::string, std::shared_future<Answer>> answers;
    std::priority_queue<Expiry, std::vector<Expiry>, std::greater<>> expiries;
};

} // namespace dc::maker
