/*
 * Downloads a file into a temporary file beside its target and renames it once it is complete,
 * resuming from whatever an earlier attempt left there. The transfer runs on a detached thread,
 * while log lines and callbacks return through the main-thread queue. Transfer wraps TransferOnce
 * with one restart and the clean-up after an oversized file. The two length counters are written
 * by the worker and read by GetProcess for the progress.
 */
#include "sdk/HttpDownload.h"

#include "engine/core/Log.h"
#include "platform/http/HttpClient.h"
#include "sdk/FileHelper.h"
#include "sdk/MainThread.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <thread>

namespace dc {

namespace {

constexpr size_t kChunkBytes = 32768;
constexpr const char* kRangeRefused = "range refused, partial file restarted";
constexpr const char* kTooLarge = "file too large";

} // namespace

void IDownload::StartDownload(std::function<void()>) {
    if (!srcUrl_.empty() && !savePath_.empty()) FileHelper::CreateDirectory(saveFilePath_);
}

std::string DownloadFileName(const std::string& url) {
    // Cut first, because a slash inside the query would otherwise be taken for the last one of the
    // path.
    std::string path = url.substr(0, url.find_first_of("?#"));
    // Without any slash the search gives npos, and adding 1 wraps to 0, which keeps the whole
    // text.
    std::string name = path.substr(path.find_last_of('/') + 1);
    name.erase(std::remove(name.begin(), name.end(), '\\'), name.end());
    // "." and ".." would name the folder itself or its parent.
    if (name.find_first_not_of('.') == std::string::npos) return "download";
    return name;
}

HttpDownload::HttpDownload(const std::string& url, const std::string& path, int64_t maxBytes)
    : maxBytes_(maxBytes) {
    srcUrl_ = url;
    savePath_ = path;
    std::filesystem::path name = DownloadFileName(url);
    fileExt_ = name.extension().string();
    fileNameWithoutExt_ = name.stem().string();
    saveFilePath_ = path + "/" + fileNameWithoutExt_ + fileExt_;
    tempSaveFilePath_ = path + "/" + fileNameWithoutExt_ + tempFileExt_;
}

float HttpDownload::GetProcess() {
    // Copied once, as the worker may change the length between the check and the division.
    int64_t total = fileLength_;
    if (total <= 0) return 0;
    return std::clamp(static_cast<float>(currentLength_) / static_cast<float>(total), 0.0f, 1.0f);
}

void HttpDownload::StartDownloadByCache(std::function<void()> callback) {
    IDownload::StartDownload(nullptr);
    // Keeps the job alive until the queued check has run; the job must therefore be owned by a
    // shared_ptr.
    auto self = shared_from_this();
    MainThread::Instance().Execute([self, callback = std::move(callback)] {
        std::error_code error;
        if (std::filesystem::is_regular_file(self->saveFilePath_, error)) {
            self->currentLength_ = static_cast<int64_t>(std::filesystem::file_size(self->saveFilePath_));
            self->fileLength_ = self->currentLength_.load();
            if (callback) callback();
        } else {
            self->StartDownload(callback);
        }
    });
}

void HttpDownload::StartDownload(std::function<void()> callback) {
    // Creates the target folder, without which the worker could not open its temporary file.
    IDownload::StartDownload(nullptr);
    // The worker holds the queue, not the component: a result arriving after the world ended
    // is dropped with the queue instead of touching freed memory.
    std::shared_ptr<ActionQueue> mainQueue = MainThread::Instance().queue();
    auto self = shared_from_this();
    std::thread([self, mainQueue, callback = std::move(callback)] {
        std::string error = self->Transfer();
        if (!error.empty()) {
            mainQueue->Add([error, url = self->srcUrl_] {
                Debug::LogError("Download of " + url + " failed: " + error);
            });
        } else if (callback) {
            mainQueue->Add(callback);
        }
    }).detach();
}

std::string HttpDownload::Transfer() {
    std::string error = TransferOnce();
    // A partial copy that the server will not continue was emptied: fetch it whole.
    if (error == kRangeRefused) error = TransferOnce();
    if (error == kTooLarge) {
        std::error_code ignored;
        // Left in place, the oversized part would be taken as the starting point of the next
        // attempt.
        std::filesystem::remove(tempSaveFilePath_, ignored);
        error += " (more than " + std::to_string(maxBytes_) + " bytes)";
    }
    return error;
}

std::string HttpDownload::TransferOnce() {
    namespace fs = std::filesystem;
    HttpRequest request = HttpRequest::Get(srcUrl_);
    std::error_code error;
    std::fstream file;
    if (fs::is_regular_file(tempSaveFilePath_, error)) {
        // Opening for reading as well keeps the existing bytes, which output alone would erase,
        // and ate puts the first write behind them.
        file.open(tempSaveFilePath_, std::ios::binary | std::ios::in | std::ios::out | std::ios::ate);
        currentLength_ = static_cast<int64_t>(fs::file_size(tempSaveFilePath_, error));
        request.rangeStart = currentLength_.load();
    } else {
        file.open(tempSaveFilePath_, std::ios::binary | std::ios::out | std::ios::trunc);
        currentLength_ = 0;
    }
    if (!file) return "cannot open " + tempSaveFilePath_;

    bool lengthKnown = false;
    std::string refused;
    auto onHeaders = [&](int status, int64_t contentLength) {
        // A 206 counts only as the answer to a range that was asked for; otherwise it is refused
        // like any other status.
        bool resumed = request.rangeStart.has_value() && status == 206;
        if (status == 200 || status == 416) {
            // The whole file came back (or the part asked for does not exist): start the partial
            // file again instead of appending a second copy to it.
            file.close();
            file.open(tempSaveFilePath_, std::ios::binary | std::ios::out | std::ios::trunc);
            currentLength_ = 0;
            if (status == 416) {
                refused = kRangeRefused;
                return false;
            }
        } else if (!resumed) {
            refused = "HTTP status " + std::to_string(status);
            return false;
        }
        lengthKnown = contentLength >= 0;
        // A resumed answer announces only the rest: 148766 bytes on top of 1234 make 150000. After
        // a 200 the count is already back at 0, so the same sum holds.
        fileLength_ = lengthKnown ? contentLength + currentLength_ : 0;
        // An unknown length is stored as 0 and passes here; onChunk then enforces the cap.
        if (fileLength_ > maxBytes_) {
            refused = kTooLarge;
            return false;
        }
        isStartDownload_ = true;
        return true;
    };
    auto onChunk = [&](const char* data, size_t size) {
        currentLength_ += static_cast<int64_t>(size);
        // Without a length, or with a server sending more than it announced.
        if (currentLength_ > maxBytes_) {
            refused = kTooLarge;
            return false;
        }
        file.write(data, static_cast<std::streamsize>(size));
        // A failed write, as on a full disk, ends the transfer.
        return static_cast<bool>(file);
    };
    HttpResponse response = HttpStreamGet(request, kChunkBytes, onHeaders, onChunk);
    isStartDownload_ = false;
    // Closing flushes the buffered bytes, which must be in the file before it is renamed.
    file.close();
    // Checked before the transport error, since a handler that stopped the transfer knows the
    // actual reason.
    if (!refused.empty()) return refused;
    if (!response.transportOk()) return response.error;
    // With no announced length, what arrived counts as the whole, so the check below passes.
    if (!lengthKnown) fileLength_ = currentLength_.load();
    // A body that ended early stays partial for the next attempt.
    if (currentLength_ < fileLength_) return "the body ended before its announced length";
    // Done last, so that a file under the final name is a finished one; StartDownloadByCache
    // relies on this when it skips the request.
    fs::rename(tempSaveFilePath_, saveFilePath_, error);
    if (error) return "cannot rename to " + saveFilePath_ + ": " + error.message();
    return {};
}

} // namespace dc
