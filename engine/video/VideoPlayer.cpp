#include "engine/video/VideoPlayer.h"

#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/ui/Image.h"
#include "engine/ui/Sprite.h"
#include "engine/video/VideoDecodeThread.h"

#include <limits>

namespace dc {

VideoPlayer::VideoPlayer() = default;
VideoPlayer::~VideoPlayer() = default;

void VideoPlayer::Play() {
    if (!decoding_ || openedUrl_ != url) {
        decoding_ = std::make_unique<video::VideoDecodeThread>(url, limits);
        openedUrl_ = url;
        clock_ = 0;
        pictureShown_ = false;
        frame_ = 0;
    }
    state_ = State::Playing;
}

void VideoPlayer::Pause() {
    if (state_ == State::Playing) state_ = State::Paused;
}

void VideoPlayer::Stop() {
    decoding_.reset();
    openedUrl_.clear();
    texture_.reset();
    state_ = State::Stopped;
}

void VideoPlayer::Update() {
    if (state_ != State::Playing || !decoding_) return;
    // The clock starts with the first picture, so the time the decoder takes to open the
    // clip does not skip its beginning.
    if (pictureShown_) clock_ += world().time().unscaledDeltaTime;
    double due = pictureShown_ ? clock_ : std::numeric_limits<double>::infinity();
    if (auto picture = decoding_->TakeDue(due)) {
        if (!pictureShown_) clock_ = picture->time;
        pictureShown_ = true;
        Show(std::move(*picture));
    }
    if (decoding_->finished() && clock_ >= decoding_->endTime()) return EndClip();
    // A loop that sleeps between frames wakes for the next picture or the clip's end; a
    // picture not decoded yet is looked for every frame.
    double wait = 0;
    if (pictureShown_) {
        if (const std::optional<double> next = decoding_->nextTime())
            wait = *next - clock_;
        else if (decoding_->finished())
            wait = decoding_->endTime() - clock_;
    }
    world().RequestFrameIn(wait);
}

void VideoPlayer::Show(video::VideoFrame picture) {
    if (!texture_ || texture_->width != picture.width || texture_->height != picture.height) {
        texture_ = std::make_shared<Sprite>();
        texture_->name = "VideoFrame";
        texture_->width = picture.width;
        texture_->height = picture.height;
        texture_->pixels = std::move(picture.rgba);
    } else {
        std::swap(texture_->pixels, picture.rgba);
        ++texture_->version;
        decoding_->Recycle(std::move(picture.rgba));
    }
    ++frame_;
    if (renderMode == VideoRenderMode::Image) {
        if (auto* image = gameObject().GetComponent<Image>()) image->sprite = texture_;
    }
}

void VideoPlayer::EndClip() {
    std::string error = decoding_->error();
    decoding_.reset();
    openedUrl_.clear();
    state_ = State::Stopped;
    if (!error.empty()) {
        world().log().Warning("Video " + url + ": " + error);
        errorReceived.Invoke(*this, error);
        return;
    }
    loopPointReached.Invoke(*this);
    // A listener may have stopped the player or chosen another clip.
    if (isLooping && state_ == State::Stopped && openedUrl_.empty()) Play();
}

void VideoPlayer::OnDisable() {
    // The decoder waits with its few pictures ready; showing the object again goes on from there.
    resumeOnEnable_ = state_ == State::Playing;
    Pause();
}

void VideoPlayer::OnEnable() {
    if (resumeOnEnable_) Play();
    resumeOnEnable_ = false;
}

void VideoPlayer::OnDestroy() {
    decoding_.reset();
}

} // namespace dc
