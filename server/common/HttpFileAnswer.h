#pragma once

#include <cstdint>
#include <filesystem>
#include <httplib.h>
#include <string>
#include <utility>
#include <vector>

namespace dc::server {

// The answer to a GET of a file: status, headers and the pieces of its body, each a text or
// a part of the file, so the body is streamed from the file and never held in memory.
struct HttpFileAnswer {
    struct Piece {
        std::string text;
        uint64_t offset = 0, length = 0; // of the file, when `text` is empty
    };

    int status = 200;
    httplib::Headers headers;
    std::vector<Piece> pieces;
    uint64_t contentLength = 0;
    int fd = -1; // the open file, closed with the answer

    HttpFileAnswer() = default;
    HttpFileAnswer(HttpFileAnswer&& other) noexcept { *this = std::move(other); }
    HttpFileAnswer& operator=(HttpFileAnswer&& other) noexcept;
    ~HttpFileAnswer() { Close(); }
    void Close();
};

// Opens `file` and plans the answer to a request with that Range header (empty: none).
// Ranges are merged and capped (ByteRanges.h); several parts become multipart/byteranges.
// Throws std::runtime_error when the file cannot be opened.
HttpFileAnswer PlanFileAnswer(const std::filesystem::path& file, const std::string& rangeHeader);

} // namespace dc::server
