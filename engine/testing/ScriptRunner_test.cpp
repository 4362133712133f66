/*
 * Runs scripts against a small menu and checks the outcome, the failing line and the exact
 * message. The fixture builds a Play button, a hidden panel and a name field anew for each test,
 * and one runner works on that world. Pressing Play opens the panel through a delayed call and
 * Escape closes it, so the scripts have to wait and send input in the right order to pass.
 */
#include "engine/core/Log.h"
#include "engine/core/ScreenshotHook.h"
#include "engine/core/TestWorld.h"
#include "engine/testing/ScriptRunner.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/InputField.h"
#include "engine/ui/Text.h"

namespace dc {
namespace {

// A menu whose Play button shows a panel one second later; Escape hides it.
struct Menu : Component {
    // The fixture sets this before any frame runs; Update uses it without a null check.
    GameObject* panel = nullptr;
    void Update() override {
        if (world().input().GetKeyDown("Escape")) panel->SetActive(false);
    }
};

class Script : public TestWorld {
protected:
    Script() {
        auto& canvas = GameObject::Create("Canvas");
        canvas.transform().StretchToParent();
        auto& menu = canvas.AddComponent<Menu>();
        auto& play = GameObject::Create("Play", &canvas);
        // Anchors and pivot at the top-left corner with a size of 200 x 100 make the button cover
        // x 0..200 and y 0..100, so "click-at 100 50" lands in its middle.
        play.transform().anchorMin = play.transform().anchorMax = play.transform().pivot = {0, 1};
        play.transform().sizeDelta = {200, 100};
        // Hit testing finds only objects with a Graphic; without the Image a tap would miss the
        // button.
        play.AddComponent<Image>();
        auto& panel = GameObject::Create("Panel", &canvas);
        panel.SetActive(false);
        menu.panel = &panel;
        auto& title = GameObject::Create("Title", &panel).AddComponent<Text>();
        title.text = "Choose a game";
        play.AddComponent<Button>().onClick.AddListener([&menu, &panel] {
            Debug::Log("play pressed");
            // The delay makes "until" wait through frames instead of finding the panel open at
            // once.
            menu.Invoke("Show", 1, [&panel] { panel.SetActive(true); });
        });
        auto& name = GameObject::Create("Name", &canvas);
        name.AddComponent<InputField>();
    }
    ScriptRunner runner{world};
};

// The 2 second timeouts outlast the panel's 1 second delay. The quotes around "Guest  7" keep its
// two spaces, which would otherwise become one. The drag starts and ends on the button, so it
// counts as a tap and opens the panel a second time.
TEST_F(Script, RunsTheCommandsOfAPlayersSession) {
    auto result = runner.Run(R"(# a comment, then a blank line

click-at 100 50
expect-log play pressed
until Canvas/Panel active 2
expect-text Panel/Title Choose a game
until Panel/Title "text=Choose a game"
type Name "Guest  7"
expect-text Name "Guest  7"
key Escape
until Panel inactive 0.1
wait 0.5
drag 20 20 180 80
until Canvas/Panel active 2
)");
    EXPECT_TRUE(result.ok) << result.line << ": " << result.message;
}

TEST_F(Script, ReportsTheFailingLine) {
    struct Case {
        const char* script;
        int line;
        const char* message;
    };
    // The cases run in order on the same world. None of them presses Play, so the panel stays
    // hidden, which the first and third cases depend on. The first also shows that lines are
    // counted from 1 and that a successful line is passed over.
    const Case cases[] = {
        {"wait 0.1\nclick Canvas/Panel/Title", 2, "Canvas/Panel/Title is not active"},
        {"click Nowhere", 1, "no object at Nowhere"},
        {"until Panel active 0.5", 1, "timed out after 0.5 s waiting for Panel active"},
        {"expect-text Panel/Title Welcome", 1,
         "expected text \"Welcome\" at Panel/Title, found \"Choose a game\""},
        {"expect-log never said", 1, "the log has no line with \"never said\""},
        {"screenshot shot.png", 1, "screenshot shot.png: this world has no window (headless)"},
        {"jump 3", 1, "unknown command jump"},
        {"wait soon", 1, "usage: wait SECONDS"},
        {"drag 1 2 3", 1, "usage: drag X0 Y0 X1 Y1"},
        {"type Name \"open", 1, "unclosed quote"},
    };
    for (auto& c : cases) {
        // Names the script in a failure, since every case shares the same checks.
        SCOPED_TRACE(c.script);
        auto result = runner.Run(c.script);
        EXPECT_FALSE(result.ok);
        EXPECT_EQ(result.line, c.line);
        EXPECT_EQ(result.message, c.message);
    }
}

TEST_F(Script, ScreenshotGoesThroughTheWindowsHook) {
    std::string saved;
    // Takes the place of a window's screenshot code: returning true makes the command succeed, and
    // the path has to arrive as the script wrote it.
    world.singleton<ScreenshotHook>().take = [&](const std::filesystem::path& file, std::string&) {
        saved = file.string();
        return true;
    };
    EXPECT_TRUE(runner.Run("screenshot out/menu.png").ok);
    EXPECT_EQ(saved, "out/menu.png");
}

TEST_F(Script, UnreadableFile) {
    // Reading fails before any command is run, so the message names the file and not a script
    // line.
    auto result = runner.RunFile("/nonexistent/script.txt");
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.message, "cannot read the script /nonexistent/script.txt");
}

} // namespace
} // namespace dc
