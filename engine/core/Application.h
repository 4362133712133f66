#pragma once

#include "engine/core/Event.h"

#include <string>
#include <vector>

namespace dc {

class World;

enum class RuntimePlatform { Android, IPhonePlayer, LinuxPlayer };
enum class NetworkReachability { NotReachable, ReachableViaCarrierDataNetwork, ReachableViaLocalAreaNetwork };

// The device's application facts and requests.
class Application {
public:
    Application(World& world, std::string persistentDataPath, RuntimePlatform platform);

    std::string persistentDataPath;
    std::string version = "1.4";
    std::string productName = "Dice Court";
    std::string identifier = "com.dicecourt.ludo";
    std::string storePageBase = "https://play.google.com/store/apps/details?id=";
    RuntimePlatform platform;
    NetworkReachability internetReachability = NetworkReachability::ReachableViaLocalAreaNetwork;

    // The application's page in the app store: what shares and the rate button point to.
    std::string storePageAddress() const { return storePageBase + identifier; }

    // Asks the program to end after this frame (the main loop reads it).
    void Quit();
    bool quitRequested() const { return quitRequested_; }

    // Records the address and hands it to `urlOpened` (the window opens it);
    // nothing is run from here.
    void OpenURL(const std::string& url);
    const std::vector<std::string>& openedUrls() const { return openedUrls_; }
    Event<const std::string&> urlOpened;

    bool isPaused() const { return paused_; }
    // Going to the background (true) or back (false): every active component
    // gets OnApplicationPause.
    void SetPaused(bool paused);

private:
    World& world_;
    bool quitRequested_ = false;
    bool paused_ = false;
    std::vector<std::string> openedUrls_;
};

} // namespace dc
