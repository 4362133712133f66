/*
 * Encodes pictures drawn in memory into a video clip or a PNG file through FFmpeg. For a clip, one
 * canvas is painted anew for each frame, converted from RGB to YUV 4:2:0 and sent to the encoder,
 * whose packets go on to the muxer. The order is fixed: encoder opened, header written, pictures
 * sent, encoder drained, trailer written. The first step that fails ends the work with a text
 * saying which one it was.
 */
#include "server/promotions/ClipEncoder.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <array>
#include <fstream>
#include <memory>

namespace dc::promotions {

// The rectangle is cut to the canvas before any pixel is touched, so callers may pass positions
// partly or wholly outside. With x = -5 and w = 10, columns 0 to 4 are painted; wholly outside,
// the loops have nothing to run over.
void Canvas::Fill(int x, int y, int w, int h, std::uint32_t colour) {
    int left = std::max(x, 0), top = std::max(y, 0);
    int right = std::min(x + w, width), bottom = std::min(y + h, height);
    for (int row = top; row < bottom; ++row) {
        for (int column = left; column < right; ++column) {
            std::uint8_t* p = &rgb[(static_cast<std::size_t>(row) * width + column) * 3];
            p[0] = static_cast<std::uint8_t>(colour >> 16);
            p[1] = static_cast<std::uint8_t>(colour >> 8);
            p[2] = static_cast<std::uint8_t>(colour);
        }
    }
}

// Built from spans one pixel high. For each row `half` grows to the largest whole number with
// half² + dy² <= radius²: radius 5 and dy 3 give 4 (16 + 9 = 25), a span 9 pixels wide. Fill does
// the clipping.
void Canvas::Disc(int centreX, int centreY, int radius, std::uint32_t colour) {
    for (int dy = -radius; dy <= radius; ++dy) {
        int half = 0;
        while ((half + 1) * (half + 1) + dy * dy <= radius * radius)
            ++half;
        Fill(centreX - half, centreY + dy, 2 * half + 1, 1, colour);
    }
}

namespace {

// av_strerror writes a generic message for a code it does not know, so its result need not be
// looked at.
std::string AvError(int code) {
    std::array<char, AV_ERROR_MAX_STRING_SIZE> text{};
    av_strerror(code, text.data(), text.size());
    return text.data();
}

// Owns the FFmpeg objects of one clip, so that every early return of EncodeClip releases what was
// made up to then. Members not reached are still null, which the free functions accept. `stream`
// belongs to `format` and is not freed separately.
struct Output {
    AVFormatContext* format = nullptr;
    AVCodecContext* codec = nullptr;
    AVFrame* frame = nullptr;
    AVPacket* packet = nullptr;
    SwsContext* scaler = nullptr;
    AVStream* stream = nullptr;

    ~Output() {
        sws_freeContext(scaler);
        av_packet_free(&packet);
        av_frame_free(&frame);
        avcodec_free_context(&codec);
        // The file has to be closed while `format`, which holds its handle, still exists.
        if (format && format->pb) avio_closep(&format->pb);
        avformat_free_context(format);
    }

    // Sends a picture (or the end, with nullptr) and writes every packet that comes out.
    int Send(AVFrame* picture) {
        // The encoder may hold pictures back, so one picture can yield no packet or several.
        // EAGAIN (it wants more input) and EOF (it is drained) are the normal ends of the loop.
        int result = avcodec_send_frame(codec, picture);
        while (result >= 0) {
            result = avcodec_receive_packet(codec, packet);
            if (result == AVERROR(EAGAIN) || result == AVERROR_EOF) return 0;
            if (result < 0) return result;
            // The encoder counts in frames, but the muxer may have chosen another unit when it
            // wrote the header. At 30 fps, time 30 becomes 1000 in a stream that counts
            // milliseconds.
            av_packet_rescale_ts(packet, codec->time_base, stream->time_base);
            packet->stream_index = stream->index;
            // The muxer takes over the packet's data and leaves the packet blank, ready for the
            // next round.
            result = av_interleaved_write_frame(format, packet);
        }
        return result;
    }
};

// The first encoder of the list that this FFmpeg has.
const AVCodec* FindEncoder(std::initializer_list<const char*> names) {
    // The order of the names is the order of preference.
    for (const char* name : names) {
        if (const AVCodec* codec = avcodec_find_encoder_by_name(name)) return codec;
    }
    return nullptr;
}

} // namespace

std::string EncodeClip(const ClipSpec& spec, const std::filesystem::path& file) {
    // The encoders' statistics would fill the server's log at every first start.
    av_log_set_level(AV_LOG_ERROR);
    Output out;
    const char* muxer = spec.kind == ClipKind::Mp4 ? "mp4" : "webm";
    int result = avformat_alloc_output_context2(&out.format, nullptr, muxer, file.c_str());
    if (result < 0) return "no " + std::string(muxer) + " muxer: " + AvError(result);
    const AVCodec* encoder = spec.kind == ClipKind::Mp4 ? FindEncoder({"libx264", "mpeg4"})
                                                        : FindEncoder({"libvpx", "libvpx-vp9"});
    if (!encoder) return "no encoder for " + std::string(muxer);
    out.stream = avformat_new_stream(out.format, nullptr);
    out.codec = avcodec_alloc_context3(encoder);
    out.frame = av_frame_alloc();
    out.packet = av_packet_alloc();
    if (!out.stream || !out.codec || !out.frame || !out.packet) return "out of memory";

    AVCodecContext& codec = *out.codec;
    codec.width = spec.width;
    codec.height = spec.height;
    // One tick is one frame, so the frame's number serves as its time: frame 45 at 30 fps is shown
    // at 1.5 s.
    codec.time_base = {1, spec.fps};
    codec.framerate = {spec.fps, 1};
    codec.pix_fmt = AV_PIX_FMT_YUV420P;
    // A key frame comes at least once a second.
    codec.gop_size = spec.fps;
    codec.bit_rate = 250000;
    codec.thread_count = 1;
    // Containers with this flag want the codec's headers in the file's header instead of in the
    // stream; the encoder must know before it is opened.
    if (out.format->oformat->flags & AVFMT_GLOBALHEADER) codec.flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    // Small, quickly made files: these are made when the server first starts.
    av_opt_set(codec.priv_data, "preset", "veryfast", 0);
    // An encoder without an option only returns an error, which is ignored here, so one list
    // serves them all: "preset" is for libx264, these two are for libvpx.
    av_opt_set(codec.priv_data, "deadline", "realtime", 0);
    av_opt_set(codec.priv_data, "cpu-used", "8", 0);
    if ((result = avcodec_open2(&codec, encoder, nullptr)) < 0)
        return "cannot open the encoder: " + AvError(result);
    // Copied only after opening, because the encoder fills in its header data then and the muxer
    // needs it.
    if ((result = avcodec_parameters_from_context(out.stream->codecpar, &codec)) < 0) return AvError(result);
    out.stream->time_base = codec.time_base;
    if ((result = avio_open(&out.format->pb, file.c_str(), AVIO_FLAG_WRITE)) < 0) {
        return "cannot write " + file.string() + ": " + AvError(result);
    }
    if ((result = avformat_write_header(out.format, nullptr)) < 0)
        return "cannot write the header: " + AvError(result);

    // av_frame_get_buffer works out the size from these three fields, so they come first.
    out.frame->format = codec.pix_fmt;
    out.frame->width = codec.width;
    out.frame->height = codec.height;
    if ((result = av_frame_get_buffer(out.frame, 0)) < 0) return AvError(result);
    // Width and height stay the same; only the pixel format changes.
    out.scaler = sws_getContext(spec.width, spec.height, AV_PIX_FMT_RGB24, spec.width, spec.height,
                                AV_PIX_FMT_YUV420P, SWS_BILINEAR, nullptr, nullptr, nullptr);
    if (!out.scaler) return "cannot convert pictures";
    Canvas canvas(spec.width, spec.height);
    for (int i = 0; i < spec.frames; ++i) {
        // The canvas still holds the previous picture, so `paint` has to cover all of it. It must
        // also be set: calling an empty std::function throws.
        spec.paint(i, canvas);
        // The encoder may still refer to the previous picture's buffer. Without this call the new
        // picture could overwrite one not yet encoded.
        if ((result = av_frame_make_writable(out.frame)) < 0) return AvError(result);
        const std::uint8_t* planes[1] = {canvas.rgb.data()};
        int strides[1] = {canvas.width * 3};
        sws_scale(out.scaler, planes, strides, 0, spec.height, out.frame->data, out.frame->linesize);
        out.frame->pts = i;
        if ((result = out.Send(out.frame)) < 0) return "encoding failed: " + AvError(result);
    }
    // Brings out the pictures still held back; it has to come before the trailer, or the clip
    // would lose its end.
    if ((result = out.Send(nullptr)) < 0) return "encoding failed: " + AvError(result);
    if ((result = av_write_trailer(out.format)) < 0) return "cannot finish the file: " + AvError(result);
    return {};
}

std::string EncodePng(const Canvas& canvas, const std::filesystem::path& file) {
    const AVCodec* encoder = avcodec_find_encoder(AV_CODEC_ID_PNG);
    if (!encoder) return "no PNG encoder";
    // FFmpeg's free functions take a pointer to the pointer, hence the small lambdas around them.
    std::unique_ptr<AVCodecContext, void (*)(AVCodecContext*)> codec(
        avcodec_alloc_context3(encoder), [](AVCodecContext* c) { avcodec_free_context(&c); });
    std::unique_ptr<AVFrame, void (*)(AVFrame*)> frame(av_frame_alloc(),
                                                       [](AVFrame* f) { av_frame_free(&f); });
    std::unique_ptr<AVPacket, void (*)(AVPacket*)> packet(av_packet_alloc(),
                                                          [](AVPacket* p) { av_packet_free(&p); });
    if (!codec || !frame || !packet) return "out of memory";
    codec->width = canvas.width;
    codec->height = canvas.height;
    codec->pix_fmt = AV_PIX_FMT_RGB24;
    codec->time_base = {1, 1};
    int result = avcodec_open2(codec.get(), encoder, nullptr);
    if (result < 0) return "cannot open the PNG encoder: " + AvError(result);
    frame->format = AV_PIX_FMT_RGB24;
    frame->width = canvas.width;
    frame->height = canvas.height;
    if ((result = av_frame_get_buffer(frame.get(), 0)) < 0) return AvError(result);
    // Copied row by row because FFmpeg may pad its rows: `linesize` can be more than width * 3,
    // while the canvas has no padding.
    for (int row = 0; row < canvas.height; ++row) {
        std::copy_n(&canvas.rgb[static_cast<std::size_t>(row) * canvas.width * 3], canvas.width * 3,
                    frame->data[0] + static_cast<std::ptrdiff_t>(row) * frame->linesize[0]);
    }
    if ((result = avcodec_send_frame(codec.get(), frame.get())) < 0 ||
        (result = avcodec_receive_packet(codec.get(), packet.get())) < 0) {
        return "PNG encoding failed: " + AvError(result);
    }
    std::ofstream outFile(file, std::ios::binary | std::ios::trunc);
    outFile.write(reinterpret_cast<const char*>(packet->data), packet->size);
    // Flushing first brings out a write error still hidden in the buffer; a file that could not be
    // opened also ends up here.
    if (!outFile.flush()) return "cannot write " + file.string();
    return {};
}

} // namespace dc::promotions
