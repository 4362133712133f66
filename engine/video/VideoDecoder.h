#pragma once

// Opens a video clip and decodes its pictures one by one into RGBA, on FFmpeg. Only the
// containers and codecs we ship clips in are accepted, and the container is recognised from
// its first bytes before FFmpeg reads anything, so a file of some other kind never reaches
// a demuxer we did not choose.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace dc::video {

enum class VideoContainer { Mp4, WebM };

struct VideoLimits {
    std::int64_t maxFileBytes = 16 * 1024 * 1024;
    int maxWidth = 1920;
    int maxHeight = 1080;
};

// The container the first bytes of a file announce, or none when it is not one we play
// (MP4 needs its "ftyp" box first, WebM/Matroska its EBML header).
std::optional<VideoContainer> SniffContainer(std::span<const std::uint8_t> head);

// An empty text when the file is within the limits and in a container we play; otherwise
// why not. Reads only the first bytes.
std::string CheckClipFile(const std::filesystem::path& file, const VideoLimits& limits);

struct VideoFrame {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgba; // width * height * 4 bytes, rows from the top
    double time = 0;                // seconds from the start of the clip
};

class Reader; // where a decoder reads its bytes from

class VideoDecoder {
public:
    // Nullptr with `error` set when the file or bytes are not a clip we play. The bytes of
    // OpenMemory must outlive the decoder.
    static std::unique_ptr<VideoDecoder> OpenFile(const std::filesystem::path& file,
                                                  const VideoLimits& limits, std::string& error);
    static std::unique_ptr<VideoDecoder> OpenMemory(std::span<const std::uint8_t> bytes,
                                                    const VideoLimits& limits, std::string& error);
    ~VideoDecoder();
    VideoDecoder(const VideoDecoder&) = delete;
    VideoDecoder& operator=(const VideoDecoder&) = delete;

    // Decodes the next picture into `frame`, reusing its buffer. False at the end of the clip,
    // and on a fault, which error() then names.
    bool Next(VideoFrame& frame);
    const std::string& error() const { return error_; }
    // Seconds one picture stays on screen.
    double frameDuration() const { return frameDuration_; }

private:
    struct Impl;
    explicit VideoDecoder(std::unique_ptr<Impl> impl);
    // Checks the size and container, then opens the clip through `reader`.
    static std::unique_ptr<VideoDecoder> Start(std::unique_ptr<Reader> reader,
                                               std::span<const std::uint8_t> head, std::int64_t size,
                                               const VideoLimits& limits, std::string& error);
    bool Open(const VideoLimits& limits);
    bool Convert(VideoFrame& frame);

    std::unique_ptr<Impl> impl_;
    VideoLimits limits_;
    std::string error_;
    double frameDuration_ = 1.0 / 30;
    double lastTime_ = -1;
    std::int64_t pictures_ = 0;
    int badPackets_ = 0;
    bool draining_ = false;
};

} // namespace dc::video
