/*
 * Builds adverts out of ordinary UI objects in the world that was current when the presenter was
 * made. Each operation enters that world and finds its objects by path instead of keeping pointers
 * to them. Full-screen adverts get a new overlay each time, whose component runs the countdown and
 * reports back through callbacks, while the banner is one object that is switched on and off. Both
 * hang under a shared canvas, created on first use.
 */
#include "platform/adnet/AdPresenter.h"

#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"

#include <cmath>

namespace dc::adnet {

namespace {

// Counts down on the world's clock and closes itself through its button.
class AdOverlay : public Component {
public:
    float remaining = 0;
    bool rewarded = false;
    Text* countdown = nullptr;
    std::function<void()> onReward;
    std::function<void()> onClosed;

    void Update() override {
        // Once the countdown has run out, later updates stop here, so the reward is given once, in
        // the update that crosses zero.
        if (remaining <= 0) return;
        remaining -= world().time().deltaTime;
        if (remaining > 0) {
            // Rounding up keeps the label from reading 0 while time is left: 4.2 seconds shows as
            // 5, and 0.3 as 1.
            countdown->text =
                (rewarded ? "Reward in " : "Close in ") + std::to_string(int(std::ceil(remaining)));
            return;
        }
        countdown->text = rewarded ? "Reward earned" : "";
        if (rewarded && onReward) onReward();
    }

    void Close() {
        // A repeated click does nothing, so onClosed is reported once. The countdown is not
        // consulted, so closing works before it ends too.
        if (closed_) return;
        closed_ = true;
        if (onClosed) onClosed();
        GameObject::Destroy(gameObject());
    }

private:
    bool closed_ = false;
};

// Returns the label so that the caller can adjust the default 640 by 80 box, as the close button
// does for its "X".
Text& AddLabel(GameObject& parent, const char* name, const std::string& text, int fontSize,
               Vector2 position) {
    auto& object = GameObject::Create(name, &parent);
    object.transform().sizeDelta = {640, 80};
    object.transform().anchoredPosition = position;
    auto& label = object.AddComponent<Text>();
    label.text = text;
    label.fontSize = fontSize;
    return label;
}

} // namespace

// Dereferenced without a check: a world must be current at construction, and it has to outlive the
// presenter.
AdPresenter::AdPresenter() : world_(*World::current()) {}

GameObject& AdPresenter::Canvas() {
    World::Scope scope(world_);
    // Inactive objects are searched as well, so a switched-off canvas is reused and not
    // duplicated.
    GameObject* canvas = GameObject::FindIncludingInactive("AdCanvas");
    if (!canvas) {
        canvas = &GameObject::Create("AdCanvas");
        canvas->transform().StretchToParent();
        canvas->DontDestroyOnLoad();
    }
    // Adverts cover everything the game draws.
    canvas->SetAsLastSibling();
    return *canvas;
}

// Returns as soon as the overlay is built; the callbacks come later, from its Update and its Close
// button.
void AdPresenter::ShowFullScreen(const std::string& title, bool rewarded, std::function<void()> onReward,
                                 std::function<void()> onClosed) {
    World::Scope scope(world_);
    auto& overlay = GameObject::Create("AdOverlay", &Canvas());
    overlay.transform().StretchToParent();
    overlay.AddComponent<Image>().color = Color{0.05f, 0.05f, 0.1f, 0.92f};
    AddLabel(overlay, "Title", title, 44, {0, 120});

    auto& ad = overlay.AddComponent<AdOverlay>();
    ad.remaining = countdownSeconds;
    ad.rewarded = rewarded;
    ad.onReward = std::move(onReward);
    ad.onClosed = std::move(onClosed);
    // Must be set before the overlay's first Update, which writes the remaining time through this
    // pointer.
    ad.countdown = &AddLabel(overlay, "Countdown", "", 32, {0, 0});

    auto& close = GameObject::Create("Close", &overlay);
    // Pins the button to the top right corner, with the negative position moving it 64 units
    // inwards on both axes.
    close.transform().anchorMin = close.transform().anchorMax = {1, 1};
    close.transform().sizeDelta = {96, 96};
    close.transform().anchoredPosition = {-64, -64};
    close.AddComponent<Image>().color = Color{1, 1, 1, 0.25f};
    close.AddComponent<Button>().onClick.AddListener([&ad] { ad.Close(); });
    AddLabel(close, "Label", "X", 40, {0, 0}).transform().sizeDelta = {96, 96};
}

// Looked up each time: the world may have destroyed the object (at its end, say).
GameObject* AdPresenter::Banner() const {
    World::Scope scope(world_);
    return GameObject::FindIncludingInactive("AdCanvas/AdBanner");
}

void AdPresenter::ShowBanner(int width) {
    World::Scope scope(world_);
    // An existing banner is only switched back on, so `width` matters just when the object is
    // first made.
    if (GameObject* banner = Banner()) {
        banner->SetActive(true);
        return;
    }
    GameObject* banner = &GameObject::Create("AdBanner", &Canvas());
    auto& rect = banner->transform();
    rect.anchorMin = rect.anchorMax = rect.pivot = {0.5f, 0};
    // A width of zero or less falls back to 720: 320 gives 320 units, 0 gives 720.
    rect.sizeDelta = {static_cast<float>(width > 0 ? width : 720), 100};
    banner->AddComponent<Image>().color = Color{0.1f, 0.1f, 0.15f, 1};
    AddLabel(*banner, "Label", "Advert", 30, {0, 0});
}

void AdPresenter::HideBanner() {
    // Switched off and not destroyed, so the next ShowBanner finds it again.
    if (GameObject* banner = Banner()) banner->SetActive(false);
}

bool AdPresenter::IsBannerShown() const {
    GameObject* banner = Banner();
    return banner && banner->activeSelf();
}

} // namespace dc::adnet
