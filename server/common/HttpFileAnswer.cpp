/*
 * Turns a file and a Range header into a plan for an HTTP answer: status, headers, an open
 * descriptor and a list of body pieces. PlanFileAnswer opens the file, lets the parsed ranges
 * choose between 200, 206 and 416, and adds up the body length at the end. The answer owns the
 * descriptor and hands it on when moved.
 */
#include "server/common/HttpFileAnswer.h"

#include "server/common/ByteRanges.h"
#include "server/common/Random.h"

#include <fcntl.h>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

namespace dc::server {
namespace {

// The comparison is case-sensitive, so "a.PNG" goes out as application/octet-stream.
std::string ContentTypeOf(const std::filesystem::path& file) {
    static const std::pair<const char*, const char*> types[] = {
        {".png", "image/png"},   {".jpg", "image/jpeg"},        {".jpeg", "image/jpeg"},
        {".gif", "image/gif"},   {".webp", "image/webp"},       {".mp4", "video/mp4"},
        {".webm", "video/webm"}, {".json", "application/json"}, {".txt", "text/plain"},
        {".html", "text/html"},
    };
    std::string extension = file.extension().string();
    for (auto& [suffix, type] : types)
        if (extension == suffix) return type;
    return "application/octet-stream";
}

// The last position is inclusive: offset 10 and length 10 of a 100000-byte file give "bytes
// 10-19/100000". The length must be at least 1.
std::string ContentRange(const ByteRange& range, uint64_t size) {
    return "bytes " + std::to_string(range.offset) + "-" + std::to_string(range.offset + range.length - 1) +
           "/" + std::to_string(size);
}

} // namespace

// The move constructor comes here too, with fd still -1 from its initializer, so Close has nothing
// to do then. The source is left with -1, which keeps its destructor from closing the descriptor
// taken over.
HttpFileAnswer& HttpFileAnswer::operator=(HttpFileAnswer&& other) noexcept {
    if (this == &other) return *this;
    Close();
    status = other.status;
    headers = std::move(other.headers);
    pieces = std::move(other.pieces);
    contentLength = other.contentLength;
    fd = std::exchange(other.fd, -1);
    return *this;
}

void HttpFileAnswer::Close() {
    if (fd >= 0) ::close(fd);
    fd = -1;
}

HttpFileAnswer PlanFileAnswer(const std::filesystem::path& file, const std::string& rangeHeader) {
    HttpFileAnswer answer;
    answer.fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    struct stat info {};
    if (answer.fd < 0 || ::fstat(answer.fd, &info) != 0) {
        answer.Close();
        throw std::runtime_error("cannot open " + file.string());
    }
    uint64_t size = uint64_t(info.st_size);
    std::string type = ContentTypeOf(file);
    answer.headers.emplace("Accept-Ranges", "bytes");
    RangeRequest ranges = rangeHeader.empty() ? RangeRequest{} : ParseRanges(rangeHeader, size);
    switch (ranges.kind) {
    case RangeRequest::WholeFile:
        answer.headers.emplace("Content-Type", type);
        answer.pieces.push_back({{}, 0, size});
        break;
    case RangeRequest::Unsatisfiable:
        answer.status = 416;
        // An unsatisfiable range gets the file's size but no pieces, so the length stays 0.
        answer.headers.emplace("Content-Range", "bytes */" + std::to_string(size));
        break;
    case RangeRequest::Parts:
        answer.status = 206;
        if (ranges.parts.size() == 1) {
            answer.headers.emplace("Content-Type", type);
            answer.headers.emplace("Content-Range", ContentRange(ranges.parts[0], size));
            answer.pieces.push_back({{}, ranges.parts[0].offset, ranges.parts[0].length});
            break;
        }
        std::string boundary = "dc-" + RandomHex(12);
        answer.headers.emplace("Content-Type", "multipart/byteranges; boundary=" + boundary);
        for (const ByteRange& range : ranges.parts) {
            // Each range takes three pieces: part header, file bytes, line break. Two ranges
            // therefore make seven pieces with the closing boundary.
            answer.pieces.push_back({"--" + boundary + "\r\nContent-Type: " + type +
                                     "\r\nContent-Range: " + ContentRange(range, size) + "\r\n\r\n"});
            answer.pieces.push_back({{}, range.offset, range.length});
            answer.pieces.push_back({"\r\n"});
        }
        answer.pieces.push_back({"--" + boundary + "--\r\n"});
        break;
    }
    // A piece with text counts its text, any other its stretch of the file, just as the body is
    // sent.
    for (const HttpFileAnswer::Piece& piece : answer.pieces)
        answer.contentLength += piece.text.empty() ? piece.length : piece.text.size();
    return answer;
}

} // namespace dc::server
