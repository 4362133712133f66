/*
 * Checks the delayed calls of a component: shared names, cancelling, repeats, inactive owners and
 * due times. Tests schedule closures on a component, move the world's clock with tick, advance or
 * advanceToNextEvent, and then check which calls ran.
 */
#include "engine/core/TestWorld.h"

#include <gmock/gmock.h>

namespace dc {
namespace {

using ::testing::ElementsAre;

struct Host : Component {};

class Invokes : public TestWorld {
protected:
    // Built after the TestWorld base, which has to provide the current world that Create uses.
    Host& host = GameObject::Create("host").AddComponent<Host>();
    std::vector<std::string> calls;
    std::function<void()> Record(std::string what) {
        return [this, what] { calls.push_back(what); };
    }
};

TEST_F(Invokes, SameNameTwiceBothPendingThenCancelInvokeStopsBoth) {
    host.Invoke("Hide", 1, Record("first"));
    host.Invoke("Hide", 2, Record("second"));
    host.Invoke("Other", 1.5f, Record("other"));
    EXPECT_TRUE(host.IsInvoking("Hide"));
    world.advance(1.2);
    EXPECT_THAT(calls, ElementsAre("first"));
    // At 1.2 s only the 1 s call has run, so the name is still pending through the 2 s one.
    EXPECT_TRUE(host.IsInvoking("Hide"));
    host.CancelInvoke("Hide");
    EXPECT_FALSE(host.IsInvoking("Hide"));
    EXPECT_TRUE(host.IsInvoking("Other"));
    world.advance(2);
    EXPECT_THAT(calls, ElementsAre("first", "other"));
    EXPECT_FALSE(host.IsInvoking());
}

TEST_F(Invokes, CancelAllAndDestroyEndThem) {
    host.Invoke("a", 1, Record("a"));
    host.Invoke("b", 1, Record("b"));
    host.CancelInvoke();
    auto& other = GameObject::Create("other").AddComponent<Host>();
    other.Invoke("c", 1, Record("c"));
    GameObject::Destroy(other.gameObject());
    world.advance(2);
    EXPECT_TRUE(calls.empty());
    // The calls' states must be gone too, both for the cancelled calls and for those of the
    // destroyed owner.
    EXPECT_EQ(world.invokes().count(), 0u);
}

TEST_F(Invokes, KeepRunningWhileTheObjectIsInactive) {
    host.Invoke("a", 1, Record("a"));
    host.gameObject().SetActive(false);
    world.advance(1.5);
    EXPECT_THAT(calls, ElementsAre("a"));
}

TEST_F(Invokes, RepeatingUntilCancelledFromItsOwnCall) {
    int count = 0;
    host.InvokeRepeating("tick", 0.5f, 0.25f, [&] {
        // Calls fall due at 0.5, 0.75 and 1.0 s; the third cancels the repeat while it is itself
        // running.
        if (++count == 3) host.CancelInvoke("tick");
    });
    world.advance(5);
    EXPECT_EQ(count, 3);
}

TEST_F(Invokes, ZeroDelayRunsInTheNextFrameNotTheCurrentOne) {
    world.tick();
    host.Invoke("now", 0, [&] {
        // Scheduled after frame 1, this runs in frame 2; the call it adds with zero delay waits
        // for frame 3.
        calls.push_back("frame " + std::to_string(world.time().frameCount));
        host.Invoke("again", 0, Record("again"));
    });
    world.tick();
    EXPECT_THAT(calls, ElementsAre("frame 2"));
    world.tick();
    EXPECT_THAT(calls, ElementsAre("frame 2", "again"));
}

TEST_F(Invokes, AdvanceToNextEventJumpsToTheDueTime) {
    world.tick(); // the host's Start is due first
    host.Invoke("late", 3600, Record("late"));
    double jumped = world.advanceToNextEvent();
    EXPECT_DOUBLE_EQ(jumped, 3600);
    EXPECT_THAT(calls, ElementsAre("late"));
    // The whole hour passes in a single frame.
    EXPECT_EQ(world.time().frameCount, 2);
    // Nothing due: one virtual step.
    EXPECT_NEAR(world.advanceToNextEvent(), world.options().virtualStep, 1e-9);
}

} // namespace
} // namespace dc
