#include "app/window/WindowedEntry.h"

#include "app/assets/GameArt.h"
#include "app/window/Flourishes.h"
#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/render/GameWindow.h"
#include "match/GameDiceController.h"
#include "match/LudoPawnController.h"
#include "match/PolicyPlayer.h"
#include "matchscreen/GameGUIController.h"

#include <future>
#include <ostream>

namespace dc {
namespace {

void DressGameScene(World& world) {
    const GameArt& art = GameArt::Get();
    world.ForEachObject([&](GameObject& object) {
        if (auto* dice = object.GetComponent<GameDiceController>(); dice && dice->diceAnim)
            dice->diceAnim->AddComponent<DiceRollFrames>().frames.assign(art.diceRoll.begin(),
                                                                         art.diceRoll.end());
        if (auto* pawn = object.GetComponent<LudoPawnController>(); pawn && pawn->highlight)
            pawn->highlight->AddComponent<Pulse>();
        if (auto* screen = object.GetComponent<GameGUIController>())
            for (GameObject* bubble : screen->PlayersChatBubbles)
                if (bubble) bubble->AddComponent<BubblePop>();
        return true;
    });
}

struct WindowState {
    std::unique_ptr<render::GameWindow> window;
    std::future<void> painting; // the pictures are painted while the services start and the guest logs in
    ~WindowState() {
        if (painting.valid()) painting.wait();
        window.reset(); // before the world goes
    }
};

} // namespace

OfflineEntryWindow MakeOfflineWindow(bool autoplay) {
    auto state = std::make_shared<std::weak_ptr<WindowState>>();
    OfflineEntryWindow entry;
    entry.open = [state, autoplay](World& world, std::ostream& out) -> std::shared_ptr<void> {
        auto opened = std::make_shared<WindowState>();
        opened->painting = std::async(std::launch::async, [] { GameArt::Get(); });
        std::string error;
        opened->window = render::GameWindow::Open(world, {}, error);
        if (!opened->window) {
            out << "cannot open the window: " << error << "\n";
            return nullptr;
        }
        world.scenes().sceneLoaded.AddListener([&world, autoplay](const std::string& name) {
            if (name != "GameScene") return;
            DressGameScene(world);
            if (autoplay)
                GameObject::Create("PolicyPlayer").AddComponent<PolicyPlayer>(PolicyPlayer::Policy::Best);
        });
        *state = opened;
        return opened;
    };
    entry.play = [state](World&) {
        if (auto opened = state->lock()) opened->window->Run();
        return 0;
    };
    return entry;
}

} // namespace dc
