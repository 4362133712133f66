/*
 * Checks how routines are resumed, nested, stopped and reported, with time moved by hand through a
 * test world. A test starts a lambda coroutine on a host component, lets it write into locals of
 * the test, moves the world by ticks, by seconds or to the next event, and then compares those
 * locals. StartCoroutine runs the body at once up to its first wait, so results can exist before
 * the first tick. Several tests also expect the scheduler's count to be back at zero, which shows
 * that ended and stopped routines gave up their slots.
 */
#include "engine/core/TestWorld.h"

#include <gmock/gmock.h>
#include <stdexcept>

namespace dc {
namespace {

using ::testing::ElementsAre;

struct Host : Component {};

// The base class is built first, so its world is already the current one when this member creates
// the host object.
class Routines : public TestWorld {
protected:
    Host& host = GameObject::Create("host").AddComponent<Host>();
};

// On every clock, a 0.1 s wait resumes on the first frame at or after 0.1 s.
class WaitOnClock : public ::testing::TestWithParam<ClockKind> {};

// With steps of 0.03 s, frames fall 0.09 s and 0.12 s after the start, so the wait should end at
// 0.12 with 0.09 recorded as the frame before. The two checks at the end state this without
// numbers, so they also hold on clocks whose frame times vary.
TEST_P(WaitOnClock, ResumesOnTheFirstFrameAtOrAfterTheDueTime) {
    WorldOptions options;
    options.logToConsole = false;
    options.clock = GetParam();
    options.clockSpeed = 4;
    options.virtualStep = 0.03;
    World world(options);
    World::Scope scope(world);
    auto& host = GameObject::Create("host").AddComponent<Host>();
    world.tick();
    double started = world.scaledNow();
    double resumedAt = -1;
    double frameBefore = -1;
    double previous = started;
    // Records the time of each frame in LateUpdate. The test relies on routines resuming earlier
    // in the frame than that: a resumed routine then still reads the previous frame's time, not
    // its own.
    struct Watch : Component {
        double* previous;
        void LateUpdate() override { *previous = world().scaledNow(); }
    };
    auto& watch = GameObject::Create("watch").AddComponent<Watch>();
    // Has to be set before the next tick, because LateUpdate writes through this pointer.
    watch.previous = &previous;
    // The lambda captures nothing and takes references as parameters. Parameters are kept in the
    // coroutine frame, while captures would live in the temporary closure, which is gone once this
    // statement ends.
    host.StartCoroutine([](World& w, double& at, double& before, double& prev) -> Routine {
        co_await Wait(0.1);
        at = w.scaledNow();
        before = prev;
    }(world, resumedAt, frameBefore, previous));
    // The limit of two seconds keeps a wait that never ends from hanging the test; resumedAt then
    // stays -1 and the first check fails.
    while (resumedAt < 0 && world.scaledNow() < started + 2)
        world.tick();
    EXPECT_GE(resumedAt, started + 0.1 - kTimeEpsilon);
    EXPECT_LT(frameBefore, started + 0.1 - kTimeEpsilon);
}

INSTANTIATE_TEST_SUITE_P(AllClocks, WaitOnClock,
                         ::testing::Values(ClockKind::Virtual, ClockKind::Real, ClockKind::Scaled));

TEST_F(Routines, VirtualWaitLandsOnTheExactFrame) {
    // Steps of 1/60 s: 0.1 s after frame 1 is frame 7.
    world.tick();
    std::int64_t frame = 0;
    host.StartCoroutine([](World& w, std::int64_t& f) -> Routine {
        co_await Wait(0.1);
        f = w.time().frameCount;
    }(world, frame));
    // Runs past the due time on purpose: the routine stores the frame in which it resumed, not the
    // last frame that ran.
    world.advance(0.2);
    EXPECT_EQ(frame, 7);
}

TEST_F(Routines, VirtualJumpsLandOnEachWaitsDueTime) {
    world.tick();
    double start = world.scaledNow();
    std::vector<double> resumed;
    host.StartCoroutine([](World& w, std::vector<double>& r) -> Routine {
        // Each wait counts from the moment the one before it ended, so the expected times are
        // running sums: 0.3, 1.5, 1.55 and 601.55.
        for (double seconds : {0.3, 1.2, 0.05, 600.0}) {
            co_await Wait(seconds);
            r.push_back(w.scaledNow());
        }
    }(world, resumed));
    while (resumed.size() < 4)
        world.advanceToNextEvent();
    ASSERT_EQ(resumed.size(), 4u);
    EXPECT_NEAR(resumed[0] - start, 0.3, 1e-9);
    EXPECT_NEAR(resumed[1] - start, 1.5, 1e-9);
    EXPECT_NEAR(resumed[2] - start, 1.55, 1e-9);
    EXPECT_NEAR(resumed[3] - start, 601.55, 1e-9);
    // The opening tick plus one frame for each of the four waits; stepping through the 600 s in
    // small frames would give far more.
    EXPECT_EQ(world.time().frameCount, 5);
}

TEST_F(Routines, NestedRoutinesNextFrameAndUntil) {
    std::vector<std::string> steps;
    bool flag = false;
    auto inner = [](std::vector<std::string>& s) -> Routine {
        s.push_back("inner start");
        co_await NextFrame();
        s.push_back("inner end");
    };
    host.StartCoroutine([](std::vector<std::string>& s, bool& f, auto inner) -> Routine {
        s.push_back("outer start");
        // The outer routine goes on in the same frame in which the inner one ends, so a single
        // tick adds both "inner end" and "after inner".
        co_await inner(s);
        s.push_back("after inner");
        Until flagSet([&f] { return f; });
        co_await flagSet;
        s.push_back("after until");
    }(steps, flag, inner));
    EXPECT_THAT(steps, ElementsAre("outer start", "inner start"));
    world.tick();
    EXPECT_THAT(steps, ElementsAre("outer start", "inner start", "inner end", "after inner"));
    // A second of frames with the flag still false must add no step.
    world.advance(1);
    EXPECT_EQ(steps.size(), 4u);
    flag = true;
    world.tick();
    EXPECT_EQ(steps.back(), "after until");
}

// The same failing routine runs twice: awaited by a routine that catches the exception, and as a
// root with nobody to catch it. Only the second reaches the log, under the name of the owner's
// object.
TEST_F(Routines, ExceptionOfANestedRoutineReachesTheOuterOneOrTheLog) {
    auto failing = []() -> Routine {
        co_await NextFrame();
        throw std::runtime_error("lost connection");
    };
    bool caught = false;
    host.StartCoroutine([](bool& c, auto failing) -> Routine {
        try {
            co_await failing();
        } catch (const std::runtime_error&) {
            c = true;
        }
    }(caught, failing));
    host.StartCoroutine(failing());
    world.tick();
    EXPECT_TRUE(caught);
    EXPECT_TRUE(world.log().Contains("Exception in a routine of host: lost connection"));
    EXPECT_EQ(world.routines().count(), 0u);
}

TEST_F(Routines, StopsWithStopCoroutineDeactivationAndDestroy) {
    int ticks = 0;
    auto forever = [](int& t) -> Routine {
        for (;;) {
            co_await NextFrame();
            ++t;
        }
    };
    Coroutine handle = host.StartCoroutine(forever(ticks));
    world.tick();
    EXPECT_EQ(ticks, 1);
    host.StopCoroutine(handle);
    world.tick();
    EXPECT_EQ(ticks, 1);

    // Deactivating stops the routine for good. Activating the object again doesn't bring it back,
    // so the count stays at 1.
    host.StartCoroutine(forever(ticks));
    host.gameObject().SetActive(false);
    host.gameObject().SetActive(true);
    world.tick();
    EXPECT_EQ(ticks, 1);

    host.StartCoroutine(forever(ticks));
    GameObject::Destroy(host.gameObject());
    world.tick(); // still resumed in the frame of Destroy
    world.tick();
    EXPECT_EQ(ticks, 2);
    EXPECT_EQ(world.routines().count(), 0u);
}

TEST_F(Routines, DisablingTheComponentKeepsItsRoutinesDeactivatingTheObjectStopsThem) {
    int ticks = 0;
    auto twice = [](int& t) -> Routine {
        co_await NextFrame();
        ++t;
        co_await NextFrame();
        ++t;
    };
    host.StartCoroutine(twice(ticks));
    host.SetEnabled(false);
    world.tick();
    EXPECT_EQ(ticks, 1);
    // The routine is now at its second wait. Without the stop, the next tick would raise the count
    // to 2.
    host.gameObject().SetActive(false);
    world.tick();
    EXPECT_EQ(ticks, 1);
    EXPECT_EQ(world.routines().count(), 0u);
}

TEST_F(Routines, CannotStartOnAnInactiveObject) {
    host.gameObject().SetActive(false);
    Coroutine handle = host.StartCoroutine([]() -> Routine { co_return; }());
    EXPECT_FALSE(handle.valid());
    EXPECT_TRUE(world.log().Contains("inactive"));
}

TEST_F(Routines, StopAllCoroutinesFromInsideARoutine) {
    int after = 0;
    host.StartCoroutine([](Host& h, int& a) -> Routine {
        co_await NextFrame();
        // The routine is running here, so it is only marked as stopped. It goes on to its next
        // co_await and is freed there, which is why the increment is never reached.
        h.StopAllCoroutines();
        co_await NextFrame();
        ++a;
    }(host, after));
    world.advance(0.1);
    EXPECT_EQ(after, 0);
    EXPECT_EQ(world.routines().count(), 0u);
}

TEST_F(Routines, RealtimeWaitIgnoresTimeScale) {
    // With a scale of 0 the scaled clock stands still and its wait never comes due. That routine
    // is still suspended when the test ends, and the scheduler's destructor frees it.
    world.time().timeScale = 0;
    bool scaled = false, realtime = false;
    host.StartCoroutine([](bool& s) -> Routine {
        co_await Wait(0.5);
        s = true;
    }(scaled));
    host.StartCoroutine([](bool& r) -> Routine {
        co_await WaitRealtime(0.5);
        r = true;
    }(realtime));
    world.advance(1);
    EXPECT_FALSE(scaled);
    EXPECT_TRUE(realtime);
}

// Frames are reused once their routine ended: routines of other sizes, started and ended in
// between and at once, keep their own locals.
TEST_F(Routines, RoutinesStartedAfterOthersEndedKeepTheirOwnLocals) {
    // An array used on both sides of a co_await lives in the coroutine frame. If two live routines
    // shared memory, one would overwrite the other's seed and bad would count the changed
    // elements.
    auto fill = [](int seed, int waits, int& bad) -> Routine {
        int small[4];
        for (int& value : small)
            value = seed;
        co_await Wait(0.1 * waits);
        for (int value : small)
            bad += value != seed;
    };
    auto fillLarge = [](int seed, int waits, int& bad) -> Routine {
        int large[300];
        for (int& value : large)
            value = seed;
        co_await Wait(0.1 * waits);
        for (int value : large)
            bad += value != seed;
    };
    int bad = 0;
    // Waits of 0.1 to 0.3 s against rounds of 0.1 s let routines outlive their round. In round 0
    // the small one waits 0.1 s and the large one 0.2 s; in round 2 it is 0.3 s and 0.1 s. Seeds
    // from 1000 up keep large frames distinct from small ones.
    for (int round = 0; round < 20; ++round) {
        host.StartCoroutine(fill(round, 1 + round % 3, bad));
        host.StartCoroutine(fillLarge(1000 + round, 1 + (round + 1) % 3, bad));
        world.advance(0.1);
    }
    // Lets the routines of the last rounds finish, so their arrays are checked too.
    world.advance(1);
    EXPECT_EQ(bad, 0);
}

} // namespace
} // namespace dc
