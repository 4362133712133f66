#include "engine/core/TestWorld.h"

#include <cmath>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace dc {
namespace {

struct Host : Component {};

class FramePacing : public TestWorld {
protected:
    Host& host = GameObject::Create("host").AddComponent<Host>();
};

TEST_F(FramePacing, NothingDueNeedsNoFrame) {
    world.tick();
    EXPECT_TRUE(std::isinf(world.nextFrameDelay()));
}

TEST_F(FramePacing, TimedWorkAndRequestsSayWhenTheNextFrameIsNeeded) {
    world.tick();
    host.Invoke("later", 2, [] {});
    EXPECT_NEAR(world.nextFrameDelay(), 2, 1e-6);
    world.RequestFrameIn(0.5);
    world.RequestFrameIn(0.8); // the earliest request holds
    EXPECT_NEAR(world.nextFrameDelay(), 0.5, 1e-6);
    world.advance(0.5);
    // The request was met by the frame at its time; the invoke is due next.
    EXPECT_NEAR(world.nextFrameDelay(), 1.5, 1e-6);
}

TEST_F(FramePacing, RoutinesThatLookAtEveryFrameAndMovingTweensNeedEveryFrame) {
    world.tick();
    bool ready = false;
    host.StartCoroutine([](bool& flag) -> Routine { co_await Until([&flag] { return flag; }); }(ready));
    EXPECT_EQ(world.nextFrameDelay(), 0);
    ready = true;
    world.tick();
    EXPECT_TRUE(std::isinf(world.nextFrameDelay()));

    float value = 0;
    world.tweens().Value(0, 1, 1, [&value](float v) { value = v; });
    EXPECT_EQ(world.nextFrameDelay(), 0);
    // Stopped time holds a scaled tween still.
    world.time().timeScale = 0;
    EXPECT_TRUE(std::isinf(world.nextFrameDelay()));
}

TEST(Wakeups, APostFromAnotherThreadEndsTheSleep) {
    WorldOptions options;
    options.logToConsole = false;
    World world(options);
    std::thread poster([&world] { world.post([] {}); });
    EXPECT_TRUE(world.wakeups().Wait(30));
    poster.join();
    EXPECT_EQ(world.nextFrameDelay(), 0); // and the posted action is due
}

TEST(Wakeups, AWatchedDescriptorEndsTheSleepAndAClosedOneIsDropped) {
    Wakeups wakeups;
    int pair[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_DGRAM, 0, pair), 0);
    wakeups.Watch(pair[0]);
    ASSERT_EQ(write(pair[1], "x", 1), 1);
    EXPECT_TRUE(wakeups.Wait(30));
    char byte;
    ASSERT_EQ(read(pair[0], &byte, 1), 1);
    EXPECT_FALSE(wakeups.Wait(0.01));

    // Closed without being unwatched: it ends one sleep, not every one after.
    close(pair[0]);
    EXPECT_TRUE(wakeups.Wait(30));
    EXPECT_FALSE(wakeups.Wait(0.01));
    close(pair[1]);
}

} // namespace
} // namespace dc
