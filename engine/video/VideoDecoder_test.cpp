/*
 * Checks the clip decoder against sample clips, hand-written first bytes, and clips cut or damaged
 * on purpose. DecodeAll is the shared path: it opens a clip from memory, pulls pictures until Next
 * returns false and hands back a summary, so tests compare counts, order and error text. The first
 * test also opens by path, which covers the other way in. The sample clips are expected to hold
 * 120 pictures of 384 x 120 at 30 per second, and the expected numbers follow from that.
 */
#include "engine/video/TestClips.h"
#include "engine/video/VideoDecoder.h"

#include <algorithm>
#include <functional>
#include <gmock/gmock.h>

namespace dc::video {
namespace {

using ::testing::HasSubstr;

// An empty error means the clip played to its end; otherwise it says why opening failed or
// decoding broke off.
struct DecodedClip {
    std::string error;
    int pictures = 0;
    double lastTime = -1;
    bool inOrder = true; // no picture earlier than the one before
};

DecodedClip DecodeAll(std::span<const std::uint8_t> bytes, const VideoLimits& limits = {}) {
    DecodedClip result;
    auto decoder = VideoDecoder::OpenMemory(bytes, limits, result.error);
    if (!decoder) return result;
    VideoFrame frame;
    while (decoder->Next(frame)) {
        ++result.pictures;
        // Equal times pass, and the start value of -1 lets a first picture at time 0 through.
        result.inOrder = result.inOrder && frame.time >= result.lastTime;
        result.lastTime = frame.time;
        EXPECT_EQ(frame.rgba.size(), static_cast<std::size_t>(frame.width) * frame.height * 4);
    }
    // Next returns false both at the end and on a fault; the error text tells the two apart.
    result.error = decoder->error();
    return result;
}

TEST(VideoDecoder, DecodesEveryPictureOfBothContainersInOrder) {
    for (const auto& file : {TestClips::Mp4(), TestClips::WebM()}) {
        SCOPED_TRACE(file.filename().string());
        std::string error;
        auto decoder = VideoDecoder::OpenFile(file, {}, error);
        ASSERT_TRUE(decoder) << error;
        EXPECT_DOUBLE_EQ(decoder->frameDuration(), 1.0 / 30);
        VideoFrame frame;
        ASSERT_TRUE(decoder->Next(frame));
        EXPECT_EQ(frame.width, 384);
        EXPECT_EQ(frame.height, 120);
        EXPECT_EQ(frame.time, 0);
        // A picture, not a blank.
        EXPECT_NE(std::adjacent_find(frame.rgba.begin(), frame.rgba.end(), std::not_equal_to<>()),
                  frame.rgba.end());

        DecodedClip all = DecodeAll(TestClips::Bytes(file));
        EXPECT_EQ(all.error, "");
        EXPECT_EQ(all.pictures, 120);
        EXPECT_TRUE(all.inOrder);
        // The first picture is at 0, so the 120th starts at 119 / 30 = 3.967 s, one picture short
        // of the full 4 s.
        EXPECT_NEAR(all.lastTime, 119.0 / 30, 1e-3);
    }
}

TEST(VideoDecoder, RecognisesOnlyTheContainersWePlay) {
    struct Case {
        std::vector<std::uint8_t> head;
        std::optional<VideoContainer> container;
    };
    const std::vector<Case> cases = {
        {{0, 0, 0, 0x20, 'f', 't', 'y', 'p', 'i', 's', 'o', 'm'}, VideoContainer::Mp4},
        {{0x1A, 0x45, 0xDF, 0xA3, 0x9F}, VideoContainer::WebM},
        {{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'}, std::nullopt},
        {{'G', 'I', 'F', '8', '9', 'a', 0, 0}, std::nullopt},
        {{0, 0, 0, 0x20, 'm', 'o', 'o', 'v'}, std::nullopt}, // an MP4 must start with its type box
        {{'f', 'i', 'l', 'e', ':', '/', '/', '/'}, std::nullopt},
        {{0x1A, 0x45}, std::nullopt},
        {{}, std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SniffContainer(c.head), c.container) << c.head.size();
}

TEST(VideoDecoder, RefusesWhatIsNotAClipWithinTheLimits) {
    std::vector<std::uint8_t> mp4 = TestClips::Bytes(TestClips::Mp4());
    struct Case {
        const char* what;
        std::vector<std::uint8_t> bytes;
        VideoLimits limits;
        const char* error;
    };
    VideoLimits small;
    // One byte under the clip's size, the closest limit that must still refuse it.
    small.maxFileBytes = static_cast<std::int64_t>(mp4.size()) - 1;
    VideoLimits narrow;
    // The clip is 384 wide, so 320 refuses it by width alone; the height keeps its default, hence
    // the 1080 in the expected text.
    narrow.maxWidth = 320;
    const std::vector<Case> cases = {
        {"a picture", TestClips::Bytes(TestClips::Png()), {}, "not an MP4 or WebM clip"},
        {"a larger file than allowed", mp4, small, "larger than"},
        {"a wider picture than allowed", mp4, narrow, "picture size is outside 320 x 1080"},
        // The index of an MP4 comes last: without it there is nothing to play.
        {"the first half of an MP4",
         {mp4.begin(), mp4.begin() + static_cast<std::ptrdiff_t>(mp4.size() / 2)},
         {},
         "not a readable clip"},
        {"the type box alone", {mp4.begin(), mp4.begin() + 32}, {}, "not a readable clip"},
    };
    for (const Case& c : cases) {
        DecodedClip result = DecodeAll(c.bytes, c.limits);
        EXPECT_EQ(result.pictures, 0) << c.what;
        EXPECT_THAT(result.error, HasSubstr(c.error)) << c.what;
    }
}

TEST(VideoDecoder, ACutOrDamagedClipEndsWithAFaultInsteadOfACrash) {
    std::vector<std::uint8_t> webm = TestClips::Bytes(TestClips::WebM());
    // WebM has its index first, so a cut file opens and breaks off where the bytes end.
    DecodedClip cut = DecodeAll(std::span(webm).first(webm.size() / 2));
    EXPECT_GT(cut.pictures, 0);
    EXPECT_LT(cut.pictures, 120);
    EXPECT_THAT(cut.error, HasSubstr("cut short"));

    for (const auto& file : {TestClips::Mp4(), TestClips::WebM()}) {
        std::vector<std::uint8_t> damaged = TestClips::Bytes(file);
        // Starting at 64 leaves the container signature whole, so the damage lies beyond what the
        // container check recognises. XOR with a nonzero value changes each byte it hits.
        for (std::size_t i = 64; i < damaged.size(); i += 97)
            damaged[i] = static_cast<std::uint8_t>(damaged[i] ^ 0x5A);
        DecodedClip result = DecodeAll(damaged);
        // Whether a damaged clip opens is left open: a refusal gives 0 pictures and leaves inOrder
        // true, which passes too.
        EXPECT_TRUE(result.inOrder) << file;
        EXPECT_LE(result.pictures, 120) << file;
    }
}

} // namespace
} // namespace dc::video
