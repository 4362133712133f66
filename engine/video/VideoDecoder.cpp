/*
 * Decodes one MP4 or WebM clip into RGBA pictures with FFmpeg, from a file or from memory.
 * OpenFile and OpenMemory wrap their source in a Reader and share Start, which checks size and
 * leading bytes before Open sets up demuxer and codec. From then on FFmpeg pulls its bytes through
 * ReadPacket and SeekPacket. Each call to Next feeds packets until the codec yields a picture,
 * which Convert turns into RGBA and gives a time. A failure is kept in error_, after which Next
 * keeps returning false.
 */
#include "engine/video/VideoDecoder.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <mutex>

namespace dc::video {

// A file or memory, read and sought as FFmpeg asks.
class Reader {
public:
    virtual ~Reader() = default;
    virtual int Read(std::uint8_t* into, int bytes) = 0;
    // Whence as in fseek, plus AVSEEK_SIZE; the new position or a negative error.
    virtual std::int64_t Seek(std::int64_t offset, int whence) = 0;
};

namespace {

constexpr int kIoBufferBytes = 32768;
// Damaged packets tolerated in a row before the clip counts as broken.
constexpr int kMaxBadPackets = 16;

std::string AvError(int code) {
    std::array<char, AV_ERROR_MAX_STRING_SIZE> text{};
    av_strerror(code, text.data(), text.size());
    return text.data();
}

void QuietFfmpeg() {
    // A damaged clip would otherwise write a line per packet to stderr; we report it once.
    static std::once_flag once;
    // The log level is global to the process, so setting it once covers every decoder.
    std::call_once(once, [] { av_log_set_level(AV_LOG_FATAL); });
}

class MemoryReader final : public Reader {
public:
    explicit MemoryReader(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}
    int Read(std::uint8_t* into, int bytes) override {
        // Seek refuses targets beyond the end, so position_ never exceeds the size and this
        // subtraction cannot wrap around.
        std::size_t count = std::min<std::size_t>(static_cast<std::size_t>(bytes), bytes_.size() - position_);
        // FFmpeg expects the end as this code, not as a count of 0.
        if (count == 0) return AVERROR_EOF;
        std::memcpy(into, bytes_.data() + position_, count);
        position_ += count;
        return static_cast<int>(count);
    }
    std::int64_t Seek(std::int64_t offset, int whence) override {
        auto size = static_cast<std::int64_t>(bytes_.size());
        // AVSEEK_SIZE is a question, not a move: the position must stay as it is.
        if (whence == AVSEEK_SIZE) return size;
        std::int64_t base = whence == SEEK_CUR   ? static_cast<std::int64_t>(position_)
                            : whence == SEEK_END ? size
                                                 : 0;
        std::int64_t target = base + offset;
        // A target equal to the size is allowed; the next Read then reports the end.
        if (target < 0 || target > size) return AVERROR(EINVAL);
        position_ = static_cast<std::size_t>(target);
        return target;
    }

private:
    // A view, not a copy: the caller's bytes must outlive the decoder that reads them.
    std::span<const std::uint8_t> bytes_;
    std::size_t position_ = 0;
};

// Owns the FILE and closes it on destruction. The size is measured once by OpenFile and returned
// whenever FFmpeg asks for it.
class FileReader final : public Reader {
public:
    FileReader(std::FILE* file, std::int64_t size) : file_(file), size_(size) {}
    ~FileReader() override { std::fclose(file_); }
    int Read(std::uint8_t* into, int bytes) override {
        std::size_t count = std::fread(into, 1, static_cast<std::size_t>(bytes), file_);
        // A short read is passed on as it is; only a count of 0 needs telling apart as a fault or
        // the end.
        if (count == 0) return std::ferror(file_) ? AVERROR(EIO) : AVERROR_EOF;
        return static_cast<int>(count);
    }
    std::int64_t Seek(std::int64_t offset, int whence) override {
        if (whence == AVSEEK_SIZE) return size_;
        if (fseeko(file_, offset, whence & ~AVSEEK_FORCE) != 0) return AVERROR(EIO);
        // fseeko returns 0 on success, not the position, so that has to be asked for separately.
        return ftello(file_);
    }

private:
    std::FILE* file_;
    std::int64_t size_;
};

// The cast is right only because Open passes d.reader.get(), a Reader pointer, as the opaque
// value.
int ReadPacket(void* opaque, std::uint8_t* into, int bytes) {
    return static_cast<Reader*>(opaque)->Read(into, bytes);
}

std::int64_t SeekPacket(void* opaque, std::int64_t offset, int whence) {
    return static_cast<Reader*>(opaque)->Seek(offset, whence & ~AVSEEK_FORCE);
}

// A clip is one file: references to other files or addresses inside it are not followed.
int RefuseOtherFiles(AVFormatContext*, AVIOContext**, const char*, int, AVDictionary**) {
    return AVERROR(EPERM);
}

constexpr const char* kNotAClip = "not an MP4 or WebM clip";

std::string TooLarge(const VideoLimits& limits) {
    return "the clip is larger than " + std::to_string(limits.maxFileBytes) + " bytes";
}

// Lists the same four codecs as codec_whitelist in Open; one added here has to be added there as
// well.
bool Accepted(AVCodecID codec) {
    return codec == AV_CODEC_ID_H264 || codec == AV_CODEC_ID_MPEG4 || codec == AV_CODEC_ID_VP8 ||
           codec == AV_CODEC_ID_VP9;
}

} // namespace

std::optional<VideoContainer> SniffContainer(std::span<const std::uint8_t> head) {
    static constexpr std::uint8_t kEbml[] = {0x1A, 0x45, 0xDF, 0xA3};
    // The MP4 mark follows a four-byte box size, so eight bytes are needed to see it.
    if (head.size() >= 8 && std::memcmp(head.data() + 4, "ftyp", 4) == 0) return VideoContainer::Mp4;
    if (head.size() >= 4 && std::memcmp(head.data(), kEbml, 4) == 0) return VideoContainer::WebM;
    return std::nullopt;
}

// Judges a file by size and leading bytes without starting a decoder. An empty result means it
// passed; Open can still refuse it for its codec, picture size or damage.
std::string CheckClipFile(const std::filesystem::path& file, const VideoLimits& limits) {
    std::error_code error;
    auto size = std::filesystem::file_size(file, error);
    if (error) return "cannot read " + file.string();
    if (static_cast<std::int64_t>(size) > limits.maxFileBytes) return TooLarge(limits);
    std::array<std::uint8_t, 8> head{};
    std::FILE* in = std::fopen(file.c_str(), "rb");
    if (!in) return "cannot read " + file.string();
    std::size_t count = std::fread(head.data(), 1, head.size(), in);
    std::fclose(in);
    // Only the bytes actually read are looked at, so the zero padding of a very short file plays
    // no part.
    if (!SniffContainer(std::span(head.data(), count))) return kNotAClip;
    return {};
}

// Owns the reader and every FFmpeg object of one decoder. Open fills the pointers one after
// another, and those it did not reach stay null.
struct VideoDecoder::Impl {
    std::unique_ptr<Reader> reader;
    VideoContainer container = VideoContainer::Mp4;
    AVIOContext* io = nullptr;
    AVFormatContext* format = nullptr;
    AVCodecContext* codec = nullptr;
    AVFrame* frame = nullptr;
    AVPacket* packet = nullptr;
    SwsContext* scaler = nullptr;
    int stream = -1;
    AVRational timeBase{1, 1};
    std::int64_t startPts = 0;

    // The FFmpeg free functions accept null, so this also cleans up after an Open that failed
    // halfway. The format is closed before the io it reads through, and the reader, a member,
    // outlives both. The buffer is freed through io because FFmpeg may have replaced the one Open
    // allocated.
    ~Impl() {
        sws_freeContext(scaler);
        av_packet_free(&packet);
        av_frame_free(&frame);
        avcodec_free_context(&codec);
        avformat_close_input(&format);
        if (io) av_freep(&io->buffer);
        avio_context_free(&io);
    }
};

VideoDecoder::VideoDecoder(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
VideoDecoder::~VideoDecoder() = default;

std::unique_ptr<VideoDecoder> VideoDecoder::OpenFile(const std::filesystem::path& file,
                                                     const VideoLimits& limits, std::string& error) {
    std::FILE* in = std::fopen(file.c_str(), "rb");
    if (!in) {
        error = "cannot read " + file.string();
        return nullptr;
    }
    // The reader owns the file from here on, so every way out closes it.
    std::int64_t size = fseeko(in, 0, SEEK_END) == 0 ? ftello(in) : -1;
    // A failed seek leaves the size at -1, which Start reports as an unreadable clip.
    std::rewind(in);
    auto reader = std::make_unique<FileReader>(in, size);
    std::array<std::uint8_t, 8> head{};
    std::size_t count = std::fread(head.data(), 1, head.size(), in);
    // The demuxer must see the clip from its first byte, so the sniffed bytes are given back.
    std::rewind(in);
    return Start(std::move(reader), std::span(head.data(), count), size, limits, error);
}

std::unique_ptr<VideoDecoder> VideoDecoder::OpenMemory(std::span<const std::uint8_t> bytes,
                                                       const VideoLimits& limits, std::string& error) {
    return Start(std::make_unique<MemoryReader>(bytes), bytes, static_cast<std::int64_t>(bytes.size()),
                 limits, error);
}

std::unique_ptr<VideoDecoder> VideoDecoder::Start(std::unique_ptr<Reader> reader,
                                                  std::span<const std::uint8_t> head, std::int64_t size,
                                                  const VideoLimits& limits, std::string& error) {
    // A clip of exactly maxFileBytes is still accepted.
    if (size < 0 || size > limits.maxFileBytes) {
        error = size < 0 ? "cannot read the clip" : TooLarge(limits);
        return nullptr;
    }
    auto container = SniffContainer(head);
    if (!container) {
        error = kNotAClip;
        return nullptr;
    }
    auto impl = std::make_unique<Impl>();
    impl->container = *container;
    impl->reader = std::move(reader);
    std::unique_ptr<VideoDecoder> decoder(new VideoDecoder(std::move(impl)));
    if (!decoder->Open(limits)) {
        // The message is copied out before the decoder, and all that Open had set up, is destroyed
        // on return.
        error = decoder->error_;
        return nullptr;
    }
    return decoder;
}

// Sets up io, demuxer, stream choice and codec in that order, as each needs the one before. Every
// failure sets error_ and returns, leaving the release of what exists to Impl's destructor.
bool VideoDecoder::Open(const VideoLimits& limits) {
    QuietFfmpeg();
    limits_ = limits;
    Impl& d = *impl_;
    auto* buffer = static_cast<std::uint8_t*>(av_malloc(kIoBufferBytes));
    // The 0 and the null write callback make this io read-only.
    d.io = buffer ? avio_alloc_context(buffer, kIoBufferBytes, 0, d.reader.get(), ReadPacket, nullptr,
                                       SeekPacket)
                  : nullptr;
    if (!d.io) {
        // The io context takes over the buffer only if it was created; until then it has to be
        // freed here.
        av_free(buffer);
        error_ = "out of memory";
        return false;
    }
    d.format = avformat_alloc_context();
    if (!d.format) {
        error_ = "out of memory";
        return false;
    }
    d.format->pb = d.io;
    // Marks pb as ours, so closing the format leaves the io context for the destructor to free.
    d.format->flags |= AVFMT_FLAG_CUSTOM_IO;
    d.format->io_open = RefuseOtherFiles;
    // The format context frees these strings itself, so they must come from FFmpeg's allocator and
    // not be literals.
    d.format->format_whitelist = av_strdup("mov,matroska");
    d.format->codec_whitelist = av_strdup("h264,mpeg4,vp8,vp9");
    const AVInputFormat* demuxer =
        av_find_input_format(d.container == VideoContainer::Mp4 ? "mov" : "matroska");
    // On failure FFmpeg frees the context and sets d.format to null, so the destructor does not
    // free it again.
    int result = avformat_open_input(&d.format, nullptr, demuxer, nullptr);
    if (result < 0) {
        error_ = "not a readable clip: " + AvError(result);
        return false;
    }
    result = avformat_find_stream_info(d.format, nullptr);
    if (result < 0) {
        error_ = "not a readable clip: " + AvError(result);
        return false;
    }
    const AVCodec* codec = nullptr;
    d.stream = av_find_best_stream(d.format, AVMEDIA_TYPE_VIDEO, -1, -1, &codec, 0);
    if (d.stream < 0 || !codec) {
        error_ = "the clip has no picture we can decode";
        return false;
    }
    AVStream* stream = d.format->streams[d.stream];
    const AVCodecParameters* parameters = stream->codecpar;
    if (!Accepted(parameters->codec_id)) {
        error_ =
            std::string("the clip's codec is not one we play: ") + avcodec_get_name(parameters->codec_id);
        return false;
    }
    // Checks the size the container declares before a codec is opened; Convert checks every
    // picture again, as the size can change within a stream.
    if (parameters->width <= 0 || parameters->height <= 0 || parameters->width > limits.maxWidth ||
        parameters->height > limits.maxHeight) {
        error_ = "the clip's picture size is outside " + std::to_string(limits.maxWidth) + " x " +
                 std::to_string(limits.maxHeight);
        return false;
    }
    d.codec = avcodec_alloc_context3(codec);
    if (!d.codec || avcodec_parameters_to_context(d.codec, parameters) < 0) {
        error_ = "out of memory";
        return false;
    }
    // Our clips are small: one thread decodes them without the cost of waking others.
    d.codec->thread_count = 1;
    result = avcodec_open2(d.codec, codec, nullptr);
    if (result < 0) {
        error_ = "cannot start the decoder: " + AvError(result);
        return false;
    }
    d.frame = av_frame_alloc();
    d.packet = av_packet_alloc();
    if (!d.frame || !d.packet) {
        error_ = "out of memory";
        return false;
    }
    d.timeBase = stream->time_base;
    // Subtracted from each time stamp in Convert, so a stream whose stamps start at some other
    // value still plays from 0.
    d.startPts = stream->start_time == AV_NOPTS_VALUE ? 0 : stream->start_time;
    AVRational rate = av_guess_frame_rate(d.format, stream, nullptr);
    // The inverse of the rate is seconds per picture: 25/1 becomes 0.04. The clamp holds odd rates
    // between 1/120 and 1 second, and an unknown rate leaves the initial value.
    if (rate.num > 0 && rate.den > 0) frameDuration_ = std::clamp(av_q2d(av_inv_q(rate)), 1.0 / 120, 1.0);
    return true;
}

// Asks the codec for a picture first and reads another packet only when it wants more input,
// because one packet need not give exactly one picture. False means the end of the clip or a
// fault, and error_ tells which.
bool VideoDecoder::Next(VideoFrame& frame) {
    Impl& d = *impl_;
    if (!error_.empty()) return false;
    for (;;) {
        int result = avcodec_receive_frame(d.codec, d.frame);
        if (result == 0) {
            bool converted = Convert(frame);
            av_frame_unref(d.frame);
            if (!converted) return false;
            ++pictures_;
            return true;
        }
        if (result == AVERROR_EOF) {
            if (pictures_ == 0) error_ = "the clip has no picture";
            // A file cut short may still end cleanly where its bytes end; its header knows better.
            std::int64_t duration = d.format->duration;
            // The slack is two pictures, one of them the time the last picture itself stays up. At
            // 0.04 per picture and a stated 10 seconds, a last picture at 9.90 counts as cut short
            // (9.98), while one at 9.96 does not (10.04).
            if (pictures_ > 0 && duration != AV_NOPTS_VALUE &&
                lastTime_ + 2 * frameDuration_ < static_cast<double>(duration) / AV_TIME_BASE) {
                error_ = "the clip is cut short";
            }
            return false;
        }
        // Once draining there are no packets left to give, so a request for more is a failure too;
        // accepting it would mean reading on past the end.
        if (result != AVERROR(EAGAIN) || draining_) {
            error_ = "decoding failed: " + AvError(result);
            return false;
        }
        result = av_read_frame(d.format, d.packet);
        if (result == AVERROR_EOF) {
            draining_ = true;
            // A null packet tells the codec that the input is over, so it releases the pictures it
            // still holds back; the loop collects them until AVERROR_EOF.
            avcodec_send_packet(d.codec, nullptr);
            continue;
        }
        if (result < 0) {
            error_ = "the clip is cut short or damaged: " + AvError(result);
            return false;
        }
        // Packets of other streams, such as sound, are released and skipped.
        if (d.packet->stream_index != d.stream) {
            av_packet_unref(d.packet);
            continue;
        }
        result = avcodec_send_packet(d.codec, d.packet);
        // The codec keeps its own reference to the data, so the packet can be released whether or
        // not it was accepted.
        av_packet_unref(d.packet);
        // The counter goes up only for a refused packet. Sixteen in a row are tolerated and the
        // seventeenth ends the clip; an accepted one resets the count below.
        if (result < 0 && ++badPackets_ > kMaxBadPackets) {
            error_ = "the clip is damaged: " + AvError(result);
            return false;
        }
        if (result >= 0) badPackets_ = 0;
    }
}

bool VideoDecoder::Convert(VideoFrame& frame) {
    Impl& d = *impl_;
    int width = d.frame->width;
    int height = d.frame->height;
    if (width <= 0 || height <= 0 || width > limits_.maxWidth || height > limits_.maxHeight) {
        error_ = "a picture of the clip is outside the size limits";
        return false;
    }
    // Reuses the scaler while size and pixel format stay the same and replaces it when they
    // change. Source and target sizes are equal, so only the pixel format is converted.
    d.scaler = sws_getCachedContext(d.scaler, width, height, static_cast<AVPixelFormat>(d.frame->format),
                                    width, height, AV_PIX_FMT_RGBA, SWS_BILINEAR, nullptr, nullptr, nullptr);
    if (!d.scaler) {
        error_ = "cannot convert the clip's pictures";
        return false;
    }
    frame.width = width;
    frame.height = height;
    // A recycled buffer that is already large enough is reused without a new allocation.
    frame.rgba.resize(static_cast<std::size_t>(width) * height * 4);
    std::uint8_t* planes[4] = {frame.rgba.data(), nullptr, nullptr, nullptr};
    // RGBA is packed into a single plane, so only the first stride is set: a picture 640 wide
    // takes 2560 bytes per row.
    int strides[4] = {width * 4, 0, 0, 0};
    sws_scale(d.scaler, d.frame->data, d.frame->linesize, 0, height, planes, strides);

    std::int64_t pts = d.frame->best_effort_timestamp;
    // A picture without a time stamp is placed one frame after the previous one. Otherwise ticks
    // become seconds: with a time base of 1/1000 and a start of 500, a stamp of 540 gives 0.04.
    double time = pts == AV_NOPTS_VALUE ? lastTime_ + frameDuration_
                                        : static_cast<double>(pts - d.startPts) * av_q2d(d.timeBase);
    // Pictures come in display order; a damaged time stamp must not send the clock back.
    frame.time = std::max({time, lastTime_, 0.0});
    lastTime_ = frame.time;
    return true;
}

} // namespace dc::video
