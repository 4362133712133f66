#pragma once

#include "sdk/IDownload.h"

#include <memory>

namespace dc {

class MainThread;

// A resumable download: the file grows in "<name>.temp" and is renamed when complete; a
// later job for the same address continues from the partial file. Create it with
// std::make_shared: the transfer thread keeps the job alive until it ends. A file that grows past
// `maxBytes` (announced or while it arrives) is refused and its partial copy deleted, so a hostile
// server cannot fill the disk.
class HttpDownload : public IDownload, public std::enable_shared_from_this<HttpDownload> {
public:
    HttpDownload(const std::string& url, const std::string& path, int64_t maxBytes);

    // A complete file is served without the network; the callback runs on the main thread.
    void StartDownloadByCache(std::function<void()> callback);
    // Transfers on a worker thread; the callback is queued on the main thread when the file is
    // complete. A failed transfer keeps the partial file and queues no callback.
    void StartDownload(std::function<void()> callback) override;
    float GetProcess() override;
    int64_t GetCurrentLength() override { return currentLength_; }
    int64_t GetLength() override { return fileLength_; }
    void Destroy() override {}

    const std::string tempFileExt_ = ".temp";
    std::string tempSaveFilePath_;

private:
    const int64_t maxBytes_;

    // Runs on the worker thread; returns an error text, empty on success.
    std::string Transfer();
    std::string TransferOnce();
};

// The file name of an address (no query, no folders), made safe to join to a folder.
std::string DownloadFileName(const std::string& url);

} // namespace dc
