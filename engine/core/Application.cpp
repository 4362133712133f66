/*
 * Keeps quit, address and pause requests as state, and passes addresses to listeners and pause
 * changes to the world.
 */
#include "engine/core/Application.h"

#include "engine/core/Log.h"
#include "engine/core/World.h"

namespace dc {

Application::Application(World& world, std::string dataPath, RuntimePlatform runtimePlatform)
    : persistentDataPath(std::move(dataPath)), platform(runtimePlatform), world_(world) {}

void Application::Quit() {
    world_.log().Info("Application.Quit");
    quitRequested_ = true;
}

void Application::OpenURL(const std::string& url) {
    openedUrls_.push_back(url);
    urlOpened.Invoke(url);
}

void Application::SetPaused(bool paused) {
    // Setting the state it already has delivers nothing, so components hear only of changes.
    if (paused == paused_) return;
    paused_ = paused;
    world_.DeliverApplicationPause(paused);
}

} // namespace dc
