#include "ads/RawImageVideo.h"

#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/ui/Image.h"
#include "engine/video/VideoPlayer.h"
#include "sdk/HttpDownload.h"
#include "sdk/MainThread.h"
#include "wire/maker/RequestSigning.h"

#include <filesystem>

namespace dc {

void RawImageVideo::Awake() {
    videoPlayer = gameObject().GetComponent<VideoPlayer>();
    if (videoPlayer) {
        videoPlayer->renderMode = VideoRenderMode::APIOnly;
        errorListener_ = videoPlayer->errorReceived.AddListener(
            [this](VideoPlayer& player, const std::string& error) { Refuse(sourceUrl_, player.url, error); });
    }
    rawImage_ = gameObject().GetComponent<Image>();
}

void RawImageVideo::OnDestroy() {
    if (videoPlayer) videoPlayer->errorReceived.RemoveListener(errorListener_);
}

void RawImageVideo::Update() {
    if (videoPlayer && videoPlayer->texture() && rawImage_) {
        rawImage_->sprite = videoPlayer->texture();
        rawImage_->SetEnabled(true);
    }
    if (download) {
        // Once per change: a stalled download would otherwise write a line every frame.
        float progress = download->GetProcess();
        if (progress != loggedProgress_) world().log().Info("下载进度" + std::to_string(progress));
        loggedProgress_ = progress;
    }
}

std::string RawImageVideo::CacheFolder(const std::string& url) const {
    // Joined as paths: a world without a data folder keeps its copies under the working folder.
    return (std::filesystem::path(world().application().persistentDataPath) / "Video" / maker::Sha1Hex(url))
        .string();
}

void RawImageVideo::SetUrl(const std::string& url, std::function<void()> callback) {
    url_ = url;
    if (refused_.contains(url)) {
        // Moving on is the listener's choice, never at once from inside its own call.
        MainThread::Instance().Execute(lifetime_.Guard([this, url] { clipRefused.Invoke(url); }));
        return;
    }
    if (download) return;
    download = std::make_shared<HttpDownload>(url, CacheFolder(url), videoPlayer->limits.maxFileBytes);
    download->StartDownloadByCache(lifetime_.Guard([this, url, callback = std::move(callback)] {
        std::string file = download->saveFilePath_;
        download.reset();
        loggedProgress_ = -1;
        if (url_ == url) {
            if (std::string fault = video::CheckClipFile(file, videoPlayer->limits); !fault.empty()) {
                Refuse(url, file, fault);
                return;
            }
            videoPlayer->url = file;
            sourceUrl_ = url;
        }
        if (callback) callback();
    }));
}

void RawImageVideo::Refuse(const std::string& url, const std::string& file, const std::string& why) {
    // The player was started before any copy became its source: there is nothing to delete.
    if (url.empty()) {
        world().log().Warning("Promotion clip: nothing to play (" + why + ")");
    } else {
        world().log().Warning("Promotion clip " + url + " refused: " + why);
        std::error_code ignored;
        std::filesystem::remove(file, ignored);
        refused_.insert(url);
    }
    clipRefused.Invoke(url);
}

} // namespace dc
