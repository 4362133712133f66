/*
 * Builds the pair of callbacks that opens a window on a world and then runs it. The open callback
 * sets the time scale, starts painting the art on another thread, opens the window and listens for
 * scene loads, so that GameScene gets its moving pictures and sounds once loaded. The play
 * callback finds the window through a weak pointer that both share, so open has to succeed first.
 */
#include "app/window/WindowedEntry.h"

#include "app/assets/GameArt.h"
#include "app/assets/GameSounds.h"
#include "app/dev/MatchAutoplay.h"
#include "app/window/Flourishes.h"
#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/render/GameWindow.h"
#include "engine/ui/Audio.h"
#include "match/GameDiceController.h"
#include "match/LudoPawnController.h"
#include "matchscreen/GameGUIController.h"
#include "matchscreen/PlayerAvatarController.h"
#include "matchscreen/UpdatePlayerTimer.h"

#include <future>
#include <ostream>

namespace dc {
namespace {

// A null source is skipped, so callers can pass GetComponent results and optional fields
// unchecked.
void SetClip(AudioSource* source, const std::shared_ptr<AudioClip>& clip, float volume = 1) {
    if (!source) return;
    source->clip = clip;
    source->volume = volume;
}

// Pictures that move and the sounds of the scene's sources: only a window shows and plays them.
void DressGameScene(World& world) {
    const GameArt& art = GameArt::Get();
    const GameSounds& sounds = GameSounds::Get();
    world.ForEachObject([&](GameObject& object) {
        // The checks are independent, not else-if: an object carrying several of these components
        // gets the dressing for each.
        if (auto* dice = object.GetComponent<GameDiceController>()) {
            if (dice->diceAnim)
                dice->diceAnim->AddComponent<DiceRollFrames>().frames.assign(art.diceRoll.begin(),
                                                                             art.diceRoll.end());
            SetClip(object.GetComponent<AudioSource>(), sounds.dice);
        }
        if (auto* pawn = object.GetComponent<LudoPawnController>()) {
            if (pawn->highlight) pawn->highlight->AddComponent<Pulse>();
            for (AudioSource* step : pawn->sound)
                SetClip(step, sounds.step, 0.7f);
            SetClip(pawn->killedPawnSound, sounds.capture);
            SetClip(pawn->inHomeSound, sounds.home);
        }
        if (auto* screen = object.GetComponent<GameGUIController>()) {
            for (GameObject* bubble : screen->PlayersChatBubbles)
                if (bubble) bubble->AddComponent<BubblePop>();
            SetClip(screen->WinSound, sounds.win);
            SetClip(screen->myTurnSource, sounds.turn);
            // The same clip serves both turns; the opponent's source has 0.4 of the volume.
            SetClip(screen->oppoTurnSource, sounds.turn, 0.4f);
        }
        if (auto* timer = object.GetComponent<UpdatePlayerTimer>()) {
            if (!timer->audioSources.empty()) SetClip(timer->audioSources[0], sounds.warning);
        }
        if (auto* panel = object.GetComponent<PlayerAvatarController>())
            SetClip(panel->PlayerLeftRoomAudio, sounds.leave);
        return true;
    });
}

struct WindowState {
    std::unique_ptr<render::GameWindow> window;
    std::future<void> painting; // the pictures are painted while the services start and the guest logs in
    // Waits for the painting thread first, so closing the window never overlaps with it; this also
    // happens when open fails and drops the state.
    ~WindowState() {
        if (painting.valid()) painting.wait();
        window.reset(); // before the world goes
    }
};

} // namespace

OfflineEntryWindow MakeOfflineWindow(bool autoplay, float timeScale) {
    // Weak, so the callbacks don't keep the window alive: the pointer that open returns owns it,
    // and as a shared_ptr<void> it still runs ~WindowState.
    auto state = std::make_shared<std::weak_ptr<WindowState>>();
    OfflineEntryWindow entry;
    entry.open = [state, autoplay, timeScale](World& world, std::ostream& out) -> std::shared_ptr<void> {
        world.time().timeScale = timeScale;
        auto opened = std::make_shared<WindowState>();
        opened->painting = std::async(std::launch::async, [] { GameArt::Get(); });
        std::string error;
        const render::GameWindow::Options options;
        opened->window = render::GameWindow::Open(world, options, error);
        if (!opened->window) {
            out << "cannot open the window: " << error << "\n";
            return nullptr;
        }
        // Stays registered after the first match, so a later load of GameScene is dressed as well.
        world.scenes().sceneLoaded.AddListener([&world, autoplay](const std::string& name) {
            if (name != "GameScene") return;
            DressGameScene(world);
            if (autoplay) PlayLocalSeatByComputer();
        });
        *state = opened;
        return opened;
    };
    entry.play = [state](World&) {
        // The locked pointer keeps the window alive until Run returns; with no window, play
        // returns 0 at once.
        if (auto opened = state->lock()) opened->window->Run();
        return 0;
    };
    return entry;
}

} // namespace dc
