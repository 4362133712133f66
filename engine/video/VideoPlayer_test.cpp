/*
 * Plays sample clips through a VideoPlayer in a test world and checks what reaches the Image, the
 * clock and the two events. The world's clock is virtual while the decoder works on a real thread,
 * so the tests wait for a condition through TickUntil rather than for a fixed number of frames.
 * Plain tick loops serve where nothing may change, as during a pause. The listeners of the fixture
 * gather ends and errors for the tests to read.
 */
#include "engine/core/TestWorld.h"
#include "engine/ui/Image.h"
#include "engine/ui/Sprite.h"
#include "engine/video/TestClips.h"
#include "engine/video/VideoPlayer.h"

#include <chrono>
#include <gmock/gmock.h>
#include <thread>

namespace dc {
namespace {

using video::TestClips;

class VideoPlayerTest : public TestWorld {
protected:
    VideoPlayerTest() {
        GameObject& object = GameObject::Create("Video");
        image = &object.AddComponent<Image>();
        player = &object.AddComponent<VideoPlayer>();
        player->loopPointReached.AddListener([this](VideoPlayer&) { ++ends; });
        player->errorReceived.AddListener(
            [this](VideoPlayer&, const std::string& error) { errors.push_back(error); });
    }

    // Runs frames of 1/60 s of the virtual clock, giving the decoder real time to keep up,
    // until `done` holds or ten real seconds passed.
    bool TickUntil(const std::function<bool()>& done) {
        // Real time, not the world's: a decoder that never delivers fails the test instead of
        // hanging it.
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!done() && std::chrono::steady_clock::now() < deadline) {
            world.tick();
            // Without this sleep the virtual clock would outrun the worker: the 240 frames of a 4
            // s clip now take at least 72 ms.
            std::this_thread::sleep_for(std::chrono::microseconds(300));
        }
        // Asked once more, so a condition met by the last frame before the deadline still counts.
        return done();
    }

    Image* image = nullptr;
    VideoPlayer* player = nullptr;
    int ends = 0;
    std::vector<std::string> errors;
};

TEST_F(VideoPlayerTest, PlaysAClipToItsEndAndShowsItsPictures) {
    for (const auto& file : {TestClips::Mp4(), TestClips::WebM()}) {
        SCOPED_TRACE(file.filename().string());
        ends = 0;
        player->url = file.string();
        player->Play();
        EXPECT_TRUE(player->isPlaying());
        ASSERT_TRUE(TickUntil([&] { return player->texture() != nullptr; }));
        EXPECT_EQ(image->sprite, player->texture());
        EXPECT_EQ(player->texture()->width, 384);
        // The end of a clip leaves its last picture in texture(), so in the second round this
        // version is the one the first clip left behind.
        std::uint64_t firstVersion = player->texture()->version;

        ASSERT_TRUE(TickUntil([&] { return ends == 1; }));
        // Ending the clip resets neither the clock nor the picture count, so both can still be
        // read below.
        EXPECT_FALSE(player->isPlaying());
        // The end comes once the last picture's time is over: 120 pictures of 1/30 s. (A decoder
        // kept waiting by a busy machine may bring it later, never sooner.)
        EXPECT_GE(player->time(), 4.0 - 1e-6);
        EXPECT_GT(player->frame(), 1);
        // Later pictures renew the same sprite rather than making one per picture.
        EXPECT_EQ(image->sprite, player->texture());
        // Both clips have the same picture size, so Show swaps the pixels and raises the version
        // instead of making a new sprite.
        EXPECT_GT(player->texture()->version, firstVersion);
        EXPECT_THAT(errors, ::testing::IsEmpty());
    }
}

TEST_F(VideoPlayerTest, InApiOnlyModeThePictureIsLeftToTheCaller) {
    player->renderMode = VideoRenderMode::APIOnly;
    player->url = TestClips::WebM().string();
    player->Play();
    ASSERT_TRUE(TickUntil([&] { return player->texture() != nullptr; }));
    EXPECT_EQ(image->sprite, nullptr);
}

TEST_F(VideoPlayerTest, ALoopingClipStartsAgainAfterEachEnd) {
    player->isLooping = true;
    player->url = TestClips::Mp4().string();
    player->Play();
    // The player fires the event and restarts within the same Update, so once this holds the third
    // round has begun with its clock at 0.
    ASSERT_TRUE(TickUntil([&] { return ends == 2; }));
    EXPECT_TRUE(player->isPlaying());
    EXPECT_LT(player->time(), 1);
}

TEST_F(VideoPlayerTest, AFileThatIsNoClipIsReportedOnceAndStopsThePlayer) {
    player->url = TestClips::Png().string();
    player->Play();
    ASSERT_TRUE(TickUntil([&] { return !errors.empty(); }));
    // One more frame would bring a second report if the player had not stopped.
    world.tick();
    EXPECT_THAT(errors, ::testing::ElementsAre("not an MP4 or WebM clip"));
    EXPECT_FALSE(player->isPlaying());
    EXPECT_EQ(ends, 0);
    EXPECT_TRUE(world.log().Contains("board.png: not an MP4 or WebM clip"));
}

TEST_F(VideoPlayerTest, PausingOrHidingThePlayerHoldsThePictureUntilItGoesOn) {
    player->url = TestClips::Mp4().string();
    player->Play();
    ASSERT_TRUE(TickUntil([&] { return player->frame() >= 3; }));
    player->Pause();
    std::int64_t shown = player->frame();
    double time = player->time();
    for (int i = 0; i < 30; ++i)
        world.tick();
    EXPECT_EQ(player->frame(), shown);
    // Exact equality is right here: a paused Update returns before it touches the clock.
    EXPECT_EQ(player->time(), time);

    player->Play();
    player->gameObject().SetActive(false);
    EXPECT_FALSE(player->isPlaying());
    for (int i = 0; i < 30; ++i)
        world.tick();
    // No frame ran between Play and hiding the object, so the time is still the one from the first
    // pause.
    EXPECT_EQ(player->time(), time);
    player->gameObject().SetActive(true);
    EXPECT_TRUE(player->isPlaying());
    ASSERT_TRUE(TickUntil([&] { return ends == 1; }));
    EXPECT_GE(player->time(), 4.0 - 1e-6); // the paused time did not count

    // The clip has ended, so this opens it afresh; Stop must then drop the old picture too, unlike
    // a normal end.
    player->Play();
    player->Stop();
    EXPECT_FALSE(player->isPlaying());
    EXPECT_EQ(player->texture(), nullptr);
}

} // namespace
} // namespace dc
