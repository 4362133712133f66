#pragma once

#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "sdk/Lifetime.h"

#include <functional>
#include <memory>
#include <set>
#include <string>

namespace dc {

class HttpDownload;
class Image;
class VideoPlayer;

// Plays a promotion clip from a local copy: the clip at an address is downloaded once into
// its own cache folder and kept for later runs. A copy that is too large, not in a container
// we play or that fails to decode is deleted and not fetched again in this run.
class RawImageVideo final : public Component {
public:
    VideoPlayer* videoPlayer = nullptr;
    Image* rawImage_ = nullptr;
    std::string url_;
    std::shared_ptr<HttpDownload> download; // in flight, or none

    // The copy of an address was refused (and deleted); no callback of SetUrl follows.
    Event<const std::string&> clipRefused;

    // Makes the clip at `url` playable and calls `callback` when it is ready. While a
    // download is in flight nothing new starts: only the wanted address changes, and the
    // running download's completion puts its file into the player only if it is still wanted.
    void SetUrl(const std::string& url, std::function<void()> callback);

    // The folder of an address's local copy: the data folder + "/Video/" + the SHA-1 of the
    // address in lowercase hexadecimal.
    std::string CacheFolder(const std::string& url) const;

    void Awake() override;
    void Update() override;
    void OnDestroy() override;

private:
    void Refuse(const std::string& url, const std::string& file, const std::string& why);

    std::set<std::string> refused_;
    std::string sourceUrl_; // the address whose copy is the player's source
    float loggedProgress_ = -1;
    std::uint64_t errorListener_ = 0;
    Lifetime lifetime_;
};

} // namespace dc
