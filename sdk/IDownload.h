#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>

namespace dc {

// One download job into a local cache folder.
class IDownload {
public:
    virtual ~IDownload() = default;

    // Prepares the target folder; the base never calls `callback`.
    virtual void StartDownload(std::function<void()> callback);
    virtual float GetProcess() = 0;
    virtual int64_t GetCurrentLength() = 0;
    virtual int64_t GetLength() = 0;
    virtual void Destroy() = 0;
    bool IsStartDownload() const { return isStartDownload_; }

    std::string srcUrl_;
    std::string savePath_;
    std::string fileNameWithoutExt_;
    std::string fileExt_;
    std::string saveFilePath_;
    // Written by the transfer thread, read for progress on the main thread.
    std::atomic<int64_t> fileLength_ = 0;
    std::atomic<int64_t> currentLength_ = 0;
    std::atomic<bool> isStartDownload_ = false;
};

} // namespace dc
