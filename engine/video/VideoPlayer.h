#pragma once

#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/video/VideoDecoder.h"

#include <cstdint>
#include <memory>
#include <string>

namespace dc {

struct Sprite;

namespace video {
class VideoDecodeThread;
}

// How a player's pictures reach the screen.
enum class VideoRenderMode {
    Image,   // the player puts every picture into the Image on its object
    APIOnly, // the player only keeps the current picture in texture(); code shows it
};

// Plays a video clip from a local file, pictures only (clips here carry no sound). The clip
// is decoded on a worker thread a few pictures ahead; Update shows the picture that is due
// by the clock, so a slow frame skips pictures instead of slowing the clip down.
class VideoPlayer final : public Component {
public:
    std::string url; // a local file; a change takes effect at the next Play
    VideoRenderMode renderMode = VideoRenderMode::Image;
    bool isLooping = false;
    video::VideoLimits limits;

    // At the end of the clip, also when it loops.
    Event<VideoPlayer&> loopPointReached;
    // The clip could not be opened or broke off; playback has stopped.
    Event<VideoPlayer&, const std::string&> errorReceived;

    VideoPlayer();
    ~VideoPlayer() override;

    // Starts or resumes; opens `url` again when it changed since the last Play.
    void Play();
    void Pause();
    // Ends playback, frees the decoder and the picture.
    void Stop();
    bool isPlaying() const { return state_ == State::Playing; }
    // The current picture; none before the first one of a clip.
    const std::shared_ptr<Sprite>& texture() const { return texture_; }
    // Seconds of the clip played.
    double time() const { return clock_; }
    // Pictures shown since the clip started.
    std::int64_t frame() const { return frame_; }

    void Update() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

private:
    enum class State { Stopped, Playing, Paused };
    void Show(video::VideoFrame picture);
    void EndClip();

    State state_ = State::Stopped;
    std::unique_ptr<video::VideoDecodeThread> decoding_;
    std::string openedUrl_;
    std::shared_ptr<Sprite> texture_;
    double clock_ = 0;
    bool pictureShown_ = false;
    bool resumeOnEnable_ = false;
    std::int64_t frame_ = 0;
};

} // namespace dc
