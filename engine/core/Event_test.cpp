/*
 * Checks how an Event behaves when its listeners change the list during a call, and when one
 * throws. Listeners append to `calls`, so the tests compare both who ran and in what order. The
 * world from the fixture supplies the log that a listener's exception goes to.
 */
#include "engine/core/Event.h"
#include "engine/core/TestWorld.h"

#include <gmock/gmock.h>
#include <stdexcept>

namespace dc {
namespace {

using ::testing::ElementsAre;

class Events : public TestWorld {};

TEST_F(Events, AListenerRemovedDuringACallIsNotCalledAfterItsRemoval) {
    Event<> event;
    std::vector<std::string> calls;
    std::uint64_t second = 0;
    event.AddListener([&] {
        calls.push_back("first");
        event.RemoveListener(second);
    });
    // The first listener captured `second` by reference, so it sees the id assigned here by the
    // time it runs.
    second = event.AddListener([&] { calls.push_back("second"); });
    event.AddListener([&] {
        calls.push_back("third");
        event.RemoveAllListeners();
    });
    event.AddListener([&] { calls.push_back("fourth"); });
    event.Invoke();
    // "fourth" was still in the list being walked; its removal mark is what kept it from running.
    EXPECT_THAT(calls, ElementsAre("first", "third"));
    EXPECT_EQ(event.listenerCount(), 0u);
}

TEST_F(Events, ListenersChangedDuringACallTakeEffectFromTheNextCall) {
    Event<int> event;
    std::vector<std::string> calls;
    std::uint64_t first = 0;
    first = event.AddListener([&](int n) {
        calls.push_back("first " + std::to_string(n));
        event.RemoveListener(first); // destroys this listener's entry, not the running copy
        event.AddListener([&](int m) { calls.push_back("added " + std::to_string(m)); });
    });
    event.AddListener([&](int) { throw std::runtime_error("broken"); });
    event.AddListener([&](int n) { calls.push_back("last " + std::to_string(n)); });
    event.Invoke(1);
    event.Invoke(2);
    // There is no "added 1", as that listener joined after the first call took its list.
    EXPECT_THAT(calls, ElementsAre("first 1", "last 1", "last 2", "added 2"));
    EXPECT_TRUE(world.log().Contains("Exception in a listener: broken"));
    // The throwing listener, "last" and "added" remain.
    EXPECT_EQ(event.listenerCount(), 3u);
    event.RemoveAllListeners();
    event.Invoke(3);
    EXPECT_EQ(calls.size(), 4u);
}

} // namespace
} // namespace dc
