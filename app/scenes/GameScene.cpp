/*
 * Builds the match screen as a tree of game objects and hands pointers to its parts to the
 * controllers that run the match. Registering stores a builder; when it runs, it makes the canvas
 * and the GameGUIController first, then the board squares, then four slots whose pieces are copied
 * into the controller's arrays under the same slot number, and last the prizes, windows and
 * dialogs. Each step uses objects made by earlier ones, so the order matters. It is also the
 * drawing order: what is created later under the same parent covers what came before.
 */
#include "app/scenes/GameScene.h"

#include "account/PhotonChatListener2.h"
#include "app/assets/Art.h"
#include "app/assets/BoardGeometry.h"
#include "app/scenes/ChatWindow.h"
#include "app/scenes/FriendsWindow.h"
#include "app/scenes/PlayerInfoWindow.h"
#include "app/scenes/SceneArt.h"
#include "app/scenes/SceneParts.h"
#include "engine/core/Animator.h"
#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/ui/Audio.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "match/BoardLayout.h"
#include "match/DiceController2.h"
#include "match/GameDiceController.h"
#include "match/LudoGameController.h"
#include "match/LudoPathObjectController.h"
#include "match/LudoPawnController.h"
#include "match/StaticGameVariablesController.h"
#include "matchscreen/CountdownRing.h"
#include "matchscreen/FirstRollLabel.h"
#include "matchscreen/GameFinishWindowController.h"
#include "matchscreen/GameGUIController.h"
#include "matchscreen/HowToPlay.h"
#include "matchscreen/LeaveMatchQuestion.h"
#include "matchscreen/PlayerAvatarController.h"
#include "matchscreen/RaiseWhileShown.h"
#include "matchscreen/TurnPrompt.h"
#include "matchscreen/UpdatePlayerTimer.h"
#include "menu/PlayerInfoController.h"

#include <functional>
#include <string>

namespace dc {

namespace {

using namespace scene;

// The canvas is 720 wide and the board sits at its centre, so 700 leaves a margin of 10 on each
// side.
constexpr float kBoardSize = 700;
// Squares, pawns, highlights, locks and veils are sized from this, so they follow a change of
// kBoardSize. The panels, dice and bubbles use fixed positions and do not.
constexpr float kCell = kBoardSize / assets::kBoardCells;
constexpr const char* kBubbleAnimation = "MessageBubbleAnimation";
constexpr float kBubbleSeconds = 2.5f;
const Color kTimerColour = Color::FromBytes(46, 204, 64);

// Slot panels sit at the board's corners, by the slot's yard: slot 0 bottom-left, 1 top-left,
// 2 top-right, 3 bottom-right.
constexpr Vector2 kPanelPositions[GameGUIController::kSlots] = {
    {-250, -470}, {-250, 470}, {250, 470}, {250, -470}};

// Shows only the background until the scene's components have started: the scene as built has
// grey pawns, one face on every seat and no prizes. Every Start of the scene's first frame runs
// before any Update, so the first frame drawn is the real match.
class Curtain : public Component {
public:
    // Deactivating its own object also ends the updates, so this runs once for each time the scene
    // is built.
    void Update() override { gameObject().SetActive(false); }
};

// Converts a position in board cells to an offset from the board's centre, which is what a child
// of the board element needs as its position. The result fits only objects parented to the board,
// not those on the canvas or a panel.
Vector2 BoardPoint(assets::Point cell) {
    const assets::Point centred = assets::BoardToCentred(cell, kBoardSize);
    return {centred.x, centred.y};
}

// Plain pointers into the object tree, which owns the objects; they are good only while the
// scene's board exists.
struct Board {
    GameObject* element = nullptr;
    LudoGameController* controller = nullptr;
    std::vector<LudoPathObjectController*> squares; // by square number
};

// Makes the board picture, its controller and one anchor for each square. It has to finish before
// a slot is built, because pawns take their paths from `squares`.
Board BuildBoard(GameObject& canvas, SceneArt& art) {
    Board board;
    GameObject& element = Child(LudoGameController::kElementName, canvas, {0, 0}, {kBoardSize, kBoardSize});
    AddImage(element, art, "board");
    board.element = &element;
    board.controller = &element.AddComponent<LudoGameController>();
    // Sized up front, so that the loop can store each square at its own number; BuildPawns looks
    // squares up by that number.
    board.squares.resize(board::kSquareCount);
    for (int square = 0; square < board::kSquareCount; ++square) {
        GameObject& object = Child("Square" + std::to_string(square), element,
                                   BoardPoint(assets::SquareCell(square)), {kCell, kCell});
        // Squares are invisible anchors (the board picture shows them), so they carry no picture.
        auto* path = &object.AddComponent<LudoPathObjectController>();
        path->isProtectedPlace = board::IsProtectedSquare(square);
        board.squares[square] = path;
    }
    return board;
}

// What one slot hands back to BuildGameScene, as pointers to objects the scene tree owns. The
// three groups run in parallel: entry i of `pawns`, `pawnColours` and `pawnMultiples` belongs to
// the same pawn.
struct SlotParts {
    GameObject* panel = nullptr;
    GameObject* avatarButton = nullptr;
    GameObject* timer = nullptr;
    GameObject* bubble = nullptr;
    GameObject* bubbleText = nullptr;
    GameObject* bubbleImage = nullptr;
    GameObject* dice = nullptr;
    GameObject* diceBackground = nullptr;
    GameObject* homeLock = nullptr;
    GameObject* unusedYard = nullptr;
    ObjectGroup pawns, pawnColours, pawnMultiples;
};

// Returns the dice object and also writes parts.diceBackground on the way. The caller must store
// the returned dice in parts.dice before it builds the pawns.
GameObject& BuildDice(int slot, GameObject& panel, SceneArt& art, Board& board, SlotParts& parts) {
    // The dice sits on the side of the panel that faces the middle of the screen. For slot 0 the
    // panel is at x -250, so the dice lands at -250 + 170 = -80; for slot 3 it is 250 - 170 = 80.
    GameObject& dice = Child("Dice", panel, {slot == 0 || slot == 1 ? 170.f : -170.f, 0}, {90, 90});
    parts.diceBackground = &Child("Background", dice, {}, {100, 100});
    AddImage(*parts.diceBackground, art, "panel");
    GameObject& value = Child("Value", dice, {}, {80, 80});
    Image& face = AddImage(value, art, "dice-blank");
    GameObject& label = Child("TapToRoll", value, {}, {64, 64});
    Text& tap = AddText(label, "TAP TO ROLL", 20);
    tap.fontStyle = FontStyle::Bold;
    tap.bestFit = true;
    auto& firstRoll = label.AddComponent<FirstRollLabel>();
    firstRoll.face = &face;
    // Read while the face still shows "dice-blank"; taken after a roll has changed the face, it
    // would hold a numbered side instead.
    firstRoll.blank = face.sprite;
    GameObject& anim = Child("Anim", dice, {}, {80, 80});
    AddImage(anim, art, "dice-roll");
    anim.AddComponent<Animator>();
    anim.AddComponent<DiceController2>().mainDice = &dice;
    anim.SetActive(false);
    GameObject& arrow = Child("Arrow", dice, {0, 80}, {50, 50});
    AddImage(arrow, art, "arrow");
    arrow.SetActive(false);
    // Created after the face and the rolling picture, so that it darkens both when it shows.
    GameObject& shade = Child("Shade", dice, {}, {90, 90});
    AddImage(shade, art, "panel").color = Color{0, 0, 0, 0.5f};
    dice.AddComponent<AudioSource>();
    dice.AddComponent<Button>();

    auto* controller = &dice.AddComponent<GameDiceController>();
    // In this loop `face` is the number, not the Image above. The sprites are stored from zero:
    // "dice-1" goes to index 0 and "dice-6" to index 5.
    for (int face = 1; face <= 6; ++face)
        controller->diceValueSprites[face - 1] = art.Get("dice-" + std::to_string(face));
    controller->arrowObject = &arrow;
    controller->diceValueObject = &value;
    controller->diceAnim = &anim;
    controller->isMyDice = slot == 0; // slot 0 always holds the local player
    controller->LudoController = board.element;
    controller->notInteractable = &shade;
    // The Button has to be on the dice already, as it is here, or the tap would never be connected
    // to RollDice. The listener keeps a bare pointer to a component on the same object as the
    // button.
    if (auto* button = dice.GetComponent<Button>())
        button->onClick.AddListener([controller] { controller->RollDice(); });
    return dice;
}

// Makes the four pawns of one slot on their yard spots. It needs board.squares filled and
// parts.dice set, since both are read here and stored in the pawns' controllers. The sound sources
// are shared by the pawns of all slots.
void BuildPawns(int slot, SceneArt& art, Board& board, SlotParts& parts, std::vector<AudioSource*>& steps,
                AudioSource& killed, AudioSource& inHome) {
    for (int index = 0; index < 4; ++index) {
        // Pawns are children of the board and not of the slot's panel, so that they share one
        // coordinate system with the squares they move over. The name holds slot and index:
        // "Pawn2-3" is the last pawn of slot 2.
        GameObject& pawn = Child("Pawn" + std::to_string(slot) + "-" + std::to_string(index), *board.element,
                                 BoardPoint(assets::YardSpot(slot, index)), {kCell, kCell * 1.25f});
        // A movable pawn: a ring in the seat's colour around its square, and the figure raised.
        GameObject& highlight = Child("Highlight", pawn, {}, {kCell * 2.4f, kCell * 2.4f});
        const assets::Rgba colour = assets::kSlotColours[std::size_t(slot)];
        // Takes red, green and blue from the slot's colour but sets the alpha to 1, so the ring is
        // opaque whatever alpha the table holds.
        AddImage(highlight, art, "move-marker").color = Color{colour.r, colour.g, colour.b, 1};
        // The figure fits its square: as wide as the square, its foot on the square's lower part.
        const Vector2 figureAt{0, kCell * 0.1f}, figureSize{kCell * 0.96f, kCell * 0.96f * 1.25f};
        GameObject& top = Child("Top", pawn, figureAt, figureSize);
        AddImage(top, art, "pawn");
        // The joint figure has the same place and size as the single one, so swapping one for the
        // other does not shift the pawn. It starts hidden.
        GameObject& multiple = Child("TopMultiple", pawn, figureAt, figureSize);
        AddImage(multiple, art, "pawn-joint");
        multiple.SetActive(false);
        auto& raise = highlight.AddComponent<RaiseWhileShown>();
        // Both figures are listed because either may be the visible one while the highlight shows;
        // with only `top`, a joint pawn would stay down.
        raise.figures = {&top, &multiple};
        raise.height = kCell * 0.25f;
        // Switched off only after its component is complete; the highlight is inactive when the
        // match begins.
        highlight.SetActive(false);
        pawn.AddComponent<Button>();

        auto* controller = &pawn.AddComponent<LudoPawnController>();
        controller->killedPawnSound = &killed;
        controller->inHomeSound = &inHome;
        controller->pawnTop = &top;
        controller->pawnTopMultiple = &multiple;
        controller->dice = parts.dice;
        controller->highlight = &highlight;
        controller->ludoController = board.controller;
        controller->index = index;
        controller->sound = steps;
        // Translates the slot's own route into shared squares: entry n of the path is the square
        // that PathSquare gives for this slot at step n. Pawns of different slots whose routes
        // cross therefore point to the same square object, not to copies of it.
        for (int entry = 0; entry < board::kPathLength; ++entry)
            controller->path.push_back(board.squares[board::PathSquare(slot, entry)]);

        // The three groups must be filled together and in the same order, because a pawn's index
        // is its only link between them.
        parts.pawns.objectsArray.push_back(&pawn);
        parts.pawnColours.objectsArray.push_back(&top);
        parts.pawnMultiples.objectsArray.push_back(&multiple);
    }
}

// Builds one seat: the panel with avatar, name and timer, the chat bubble, the dice, and the
// slot's lock, veil and pawns on the board. `screen` must exist already, since the countdown keeps
// a pointer to it.
SlotParts BuildSlot(int slot, GameObject& canvas, SceneArt& art, Board& board, GameGUIController& screen,
                    std::vector<AudioSource*>& steps, AudioSource& killed, AudioSource& inHome) {
    SlotParts parts;
    GameObject& panel = Child("Player" + std::to_string(slot), canvas, kPanelPositions[slot], {200, 160});
    parts.panel = &panel;
    auto* avatarPanel = &panel.AddComponent<PlayerAvatarController>();

    GameObject& main = Child("Main", panel, {}, {200, 160});
    AddImage(main, art, "panel").type = Image::Type::Sliced;
    avatarPanel->MainObject = &main;
    GameObject& avatar = Child("Avatar", main, {0, 15}, {110, 110});
    avatarPanel->Avatar = &AddImage(avatar, art, "avatar-0");
    avatar.AddComponent<Button>();
    parts.avatarButton = &avatar;
    GameObject& name = Child("Name", main, {0, -60}, {200, 36});
    avatarPanel->Name = &AddText(name, "", 24);
    avatarPanel->Name->fontStyle = FontStyle::Bold;
    avatarPanel->Name->bestFit = true;
    GameObject& crown = Child("Crown", main, {0, 80}, {70, 50});
    AddImage(crown, art, "crown");
    crown.SetActive(false);
    avatarPanel->Crown = &crown;
    GameObject& position = Child("Position", main, {70, 50}, {60, 60});
    avatarPanel->Position = &AddImage(position, art, "place-1");
    position.SetActive(false);
    // Place p is stored at index p - 1, so the winner's "place-1" is entry 0.
    for (int place = 1; place <= 4; ++place)
        avatarPanel->PositionSprites.push_back(art.Get("place-" + std::to_string(place)));
    // A child of the panel created after `main`, so its dark shade lies over the avatar, name and
    // timer together. The bubble and the dice come later and stay above it.
    GameObject& left = Child("LeftRoom", panel, {}, {200, 160});
    AddImage(left, art, "panel").color = Color{0, 0, 0, 0.55f};
    AddText(left, "LEFT", 32).color = Color::white();
    left.SetActive(false);
    avatarPanel->leftRoomObject = &left;
    avatarPanel->PlayerLeftRoomAudio = &panel.AddComponent<AudioSource>();

    // Centred on the avatar and 130 wide against its 110, so the ring shows 10 beyond the picture
    // on each side.
    GameObject& timer = Child("Timer", main, {0, 15}, {130, 130});
    // The timer's own fill is the count; CountdownRing shows it in steps on the child "Ring".
    Image& count = AddImage(timer, art, "ring");
    count.raycastTarget = false; // the avatar under it takes the taps
    count.type = Image::Type::Filled;
    count.fillMethod = Image::FillMethod::Radial360;
    // Only the picture is turned off: the fill still serves as the count, and drawing it as well
    // would put a second ring under the stepped one.
    count.SetEnabled(false);
    auto* countdown = &timer.AddComponent<UpdatePlayerTimer>();
    countdown->audioSources.push_back(&timer.AddComponent<AudioSource>());
    countdown->GUIController = &screen;
    // Slot 0 is the local player's seat, as for isMyDice in BuildDice.
    countdown->myTimer = slot == 0;
    auto* shown = &timer.AddComponent<CountdownRing>();
    GameObject& ringObject = Child("Ring", timer, {}, {130, 130});
    shown->ring = &AddImage(ringObject, art, "ring");
    shown->ring->raycastTarget = false;
    shown->ring->type = Image::Type::Filled;
    shown->ring->fillMethod = Image::FillMethod::Radial360;
    shown->ring->color = kTimerColour;
    // The seconds left, on a badge at the ring's upper corner towards the board's middle.
    GameObject& badge = Child("Seconds", timer, {slot == 0 || slot == 1 ? 58.f : -58.f, 50}, {44, 44});
    Image& badgeDisc = AddImage(badge, art, "disc");
    badgeDisc.color = Color::FromBytes(44, 36, 60, 235);
    badgeDisc.raycastTarget = false;
    shown->seconds = &AddText(Child("Text", badge, {}, {40, 40}), "", 24);
    shown->seconds->color = Color::white();
    shown->seconds->fontStyle = FontStyle::Bold;
    timer.SetActive(false);
    parts.timer = &timer;

    // Bubbles open over the board's edge: below the panels at the top, above those at the bottom.
    const bool topRow = slot == 1 || slot == 2;
    // Slot 1, for example: the panel is at y 470, so the bubble's centre is at 470 - 150 = 320 and
    // it spans 265 to 375, across the board's top edge at 350. Slot 0 mirrors this at the bottom
    // with -470 + 150 = -320.
    GameObject& bubble = Child("ChatBubble", panel,
                               {slot == 0 || slot == 1 ? 30.f : -30.f, topRow ? -150.f : 150.f}, {220, 110});
    AddImage(bubble, art, "bubble");
    bubble.transform().localScale = {0, 0, 1}; // closed until a message arrives
    // The state's name and length come from the constants at the top; code that plays the bubble
    // has to ask for the same name.
    bubble.AddComponent<Animator>().AddState(kBubbleAnimation, kBubbleSeconds);
    parts.bubble = &bubble;
    parts.bubbleText = &Child("Text", bubble, {}, {200, 90});
    AddText(*parts.bubbleText, "", 22);
    parts.bubbleImage = &Child("Image", bubble, {}, {80, 80});
    AddImage(*parts.bubbleImage, art, "emoji-0");

    // BuildDice fills parts.diceBackground through the reference and its result fills parts.dice.
    // This must come before BuildPawns, which copies parts.dice into each pawn.
    parts.dice = &BuildDice(slot, panel, art, board, parts);

    GameObject& lock = Child("HomeLock" + std::to_string(slot), *board.element,
                             BoardPoint(assets::HomeStretchSquare(slot, 4)), {kCell, kCell});
    AddImage(lock, art, "lock");
    lock.SetActive(false);
    parts.homeLock = &lock;

    // Washes out the yard of a slot without a seat.
    const assets::Point spot = assets::YardSpot(slot, 0), opposite = assets::YardSpot(slot, 3);
    // Centred halfway between yard spots 0 and 3. It hangs on the board and not on the panel,
    // because its place is worked out in board cells.
    GameObject& veil = Child("Yard" + std::to_string(slot) + "Veil", *board.element,
                             BoardPoint({(spot.x + opposite.x) / 2, (spot.y + opposite.y) / 2}),
                             {kCell * 5.7f, kCell * 5.7f});
    Image& wash = AddImage(veil, art, "panel");
    wash.type = Image::Type::Sliced;
    wash.color = Color::FromBytes(246, 242, 232, 215);
    // Lets taps through to what lies under the veil.
    wash.raycastTarget = false;
    veil.SetActive(false);
    parts.unusedYard = &veil;

    // After the lock and the veil, so that this slot's pawns are drawn over both.
    BuildPawns(slot, art, board, parts, steps, killed, inHome);
    return parts;
}

// A coin pill with the prize; with a caption ("1st") the pill says which place it pays.
GameObject& BuildPrize(const std::string& name, GameObject& parent, SceneArt& art, Vector2 position,
                       Text*& label, const std::string& caption = "") {
    // The caption needs 56 more units at the left, so the pill grows from 180 to 250 and the
    // amount still has room.
    const float width = caption.empty() ? 180 : 250;
    GameObject& prize = Child(name, parent, position, {width, 60});
    Image& pill = AddImage(prize, art, "panel");
    pill.type = Image::Type::Sliced;
    pill.color = Color::FromBytes(52, 34, 100, 220); // reads on the violet background and on white windows
    // `x` is the left edge of the next free space, starting 10 inside the pill. Without a caption
    // it is -90 + 10 = -80; with one it starts at -125 + 10 = -115 and moves on to -59 after the
    // caption.
    float x = -width / 2 + 10;
    if (!caption.empty()) {
        Text& place = AddText(Child("Caption", prize, {x + 28, 0}, {56, 44}), caption, 26);
        place.color = Color::white();
        place.fontStyle = FontStyle::Bold;
        x += 56;
    }
    AddImage(Child("Coin", prize, {x + 27, 0}, {50, 50}), art, "coin");
    // The text takes what is left up to 10 before the right edge. Without a caption it starts at
    // -80 + 56 = -24 and is 90 - 10 + 24 = 104 wide, so it ends at 80; with one it runs from -3 to
    // 115.
    const float textLeft = x + 56, textWidth = width / 2 - 10 - textLeft;
    // Handed back through the reference parameter, so the caller can set the amount later; the
    // pill itself is the return value.
    label = &AddText(Child("Text", prize, {textLeft + textWidth / 2, 0}, {textWidth, 50}), "0", 30);
    label->color = Color::FromBytes(255, 214, 64);
    label->fontStyle = FontStyle::Bold;
    label->bestFit = true;
    return prize;
}

// Between the two buttons under the board, in the local player's colour.
void BuildTurnPrompt(GameObject& canvas, SceneArt& art) {
    // The component sits on this holder, which stays active while the banner is hidden. At 300
    // wide it reaches from -150 to 150 and clears the LEAVE and CHAT buttons, whose inner edges
    // are at -210 and 210.
    GameObject& holder = Child("TurnPrompt", canvas, {0, -590}, {300, 70});
    auto* prompt = &holder.AddComponent<TurnPrompt>();
    GameObject& banner = Child("Banner", holder, {}, {300, 70});
    Image& pill = AddImage(banner, art, "panel");
    pill.type = Image::Type::Sliced;
    pill.color = Color::FromBytes(255, 163, 0);
    pill.raycastTarget = false;
    prompt->label = &AddText(Child("Text", banner, {}, {280, 60}), TurnPrompt::kYourTurn, 34);
    prompt->label->fontStyle = FontStyle::Bold;
    prompt->label->bestFit = true;
    banner.SetActive(false);
    prompt->banner = &banner;
}

// A window whose controller sits on an always active holder, so that the controller starts with
// the scene and not when the window is first shown.
template <class Controller>
Controller& WindowController(const std::string& name, GameObject& canvas, SceneArt& art, Vector2 size,
                             GameObject*& window) {
    GameObject& holder = Child(name, canvas, {}, {720, 1280});
    Controller& controller = holder.AddComponent<Controller>();
    // Two results: the controller is returned and the window comes back through the reference.
    // Callers store the window in the controller, which otherwise has nothing to show or hide.
    window = &Window("Window", holder, art, size);
    AddDimmer(*window, art);
    return controller;
}

// Keeps an object at its vertical distance from its parent's top (1) or bottom (0) edge.
GameObject& KeepTo(GameObject& object, float edge) {
    // Equal minimum and maximum pin the object to one edge without stretching it. Its y position
    // then counts from that edge: -60 with edge 1 is 60 below the top, and 100 with edge 0 is 100
    // above the bottom.
    object.transform().anchorMin.y = object.transform().anchorMax.y = edge;
    return object;
}

// The rows keep to the window's top and the buttons to its bottom, so that the window shrinks to
// the seats of the match (GameFinishWindowController::FitToRows). Rows 0 and 1 carry the prizes.
GameObject& BuildFinishWindow(GameObject& canvas, SceneArt& art, GameGUIController& screen) {
    GameObject* windowObject = nullptr;
    auto* finish = &WindowController<GameFinishWindowController>("GameFinishWindow", canvas, art, {640, 900},
                                                                 windowObject);
    finish->Window = windowObject;
    GameObject& window = *windowObject;
    // Rows are 130 high and 150 apart, which leaves gaps of 20: row 0 is centred 180 below the
    // window's top, row 1 at 330, row 2 at 480. All are made here, whatever the number of seats in
    // the match.
    for (int row = 0; row < GameFinishWindowController::kRows; ++row) {
        GameObject& main =
            KeepTo(Child("Row" + std::to_string(row), window, {0, -180.f - 150.f * row}, {560, 130}), 1);
        finish->AvatarsMain[row] = &main;
        GameObject& background = Child("Background", main, {}, {560, 130});
        Image& highlight = AddImage(background, art, "panel");
        highlight.color = Color::FromBytes(255, 230, 120);
        highlight.type = Image::Type::Sliced;
        background.SetActive(false);
        finish->Backgrounds[row] = &background;
        GameObject& place = Child("Place", main, {-230, 0}, {70, 70});
        AddImage(place, art, "place-" + std::to_string(row + 1));
        finish->placeIndicators[row] = &place;
        GameObject& avatar = Child("Avatar", main, {-145, 0}, {90, 90});
        finish->AvatarsImage[row] = &AddImage(avatar, art, "avatar-0");
        GameObject& name = Child("Name", main, {-8, 0}, {164, 50});
        finish->Names[row] = &AddText(name, "", 30);
        finish->Names[row]->alignment = TextAnchor::MiddleLeft;
        finish->Names[row]->bestFit = true;
        // The later rows get no prize, so PrizeMainObjects and prizeText are set here for the
        // first two only.
        if (row < 2) {
            const char* prizeName = row == 0 ? "FirstPrize" : "SecondPrize";
            finish->PrizeMainObjects[row] =
                &BuildPrize(prizeName, main, art, {180, 0}, finish->prizeText[row]);
        }
    }
    finish->Headline = &AddText(KeepTo(Child("Title", window, {0, -60}, {560, 70}), 1), "RESULTS", 44);
    finish->Headline->fontStyle = FontStyle::Bold;
    KeepTo(TextButton("LeaveButton", window, art, {0, 100}, {200, 70}, "MENU",
                      [&screen] { screen.LeaveGame(true); }),
           0);
    KeepTo(TextButton("ShareButton", window, art, {-200, 100}, {150, 70}, "SHARE",
                      [&screen] { screen.ShareScreenShot(); }),
           0);
    KeepTo(TextButton("FacebookShareButton", window, art, {200, 100}, {150, 70}, "POST",
                      [&screen] { screen.FacebookShare(); }),
           0);
    // The always active holder and not the window itself; the controller reaches the window
    // through finish->Window.
    return finish->gameObject();
}

// The "?" button at the top left opens the rules of the match's mode (the window then covers
// the button too).
void BuildHowToPlay(GameObject& canvas, SceneArt& art) {
    GameObject& button = Child("HowToPlayButton", canvas, {-315, 580}, {70, 70});
    AddImage(button, art, "disc").color = kAccent;
    Text& mark = AddText(Child("Text", button, {}, {60, 60}), "?", 40);
    mark.color = Color::white();
    mark.fontStyle = FontStyle::Bold;
    GameObject* windowObject = nullptr;
    // Made after the button, which is what lets the open window cover it.
    auto* help = &WindowController<HowToPlay>("HowToPlay", canvas, art, {660, 880}, windowObject);
    help->window = windowObject;
    help->title = &AddText(Child("Title", *windowObject, {0, 370}, {520, 70}), "", 38);
    help->title->fontStyle = FontStyle::Bold;
    help->title->bestFit = true;
    help->body = &AddText(Child("Text", *windowObject, {0, -40}, {580, 720}), "", 26);
    help->body->alignment = TextAnchor::UpperLeft;
    CloseButton(*windowObject, art);
    button.AddComponent<Button>().onClick.AddListener([help] { help->Show(); });
}

// Returns the holder, because BuildGameScene looks for the PlayerInfoController on the returned
// object; the inner window does not carry it.
GameObject& BuildPlayerInfoWindow(GameObject& canvas, SceneArt& art, GameGUIController& screen) {
    GameObject* windowObject = nullptr;
    auto* info =
        &WindowController<PlayerInfoController>("PlayerInfoWindow", canvas, art, {600, 760}, windowObject);
    GameObject& window = *windowObject;
    BuildPlayerInfoContents(window, art, *info);
    info->addFriendButton = &TextButton("AddFriendButton", window, art, {0, -320}, {220, 70}, "ADD FRIEND",
                                        [&screen] { screen.AddFriendButtonClick(); });
    // The profile editor belongs to the menu; in a match the button stays hidden.
    info->editProfileButton =
        &TextButton("EditProfileButton", window, art, {130, -320}, {220, 70}, "EDIT", [] {});
    info->editProfileButton->SetActive(false);
    CloseButton(window, art);
    return info->gameObject();
}

} // namespace

// Returns the image tables, making them only when none are found, so calling it again is harmless.
// Both the object and its component must be there; an object of that name without the component
// does not count.
StaticGameVariablesController& EnsureImageTables(SceneArt& art) {
    if (GameObject* existing = GameObject::Find(StaticGameVariablesController::kElementName))
        if (auto* tables = existing->GetComponent<StaticGameVariablesController>()) return *tables;
    // Started without the login scene (development entry, simulator): make the tables here.
    GameObject& holder = GameObject::Create(StaticGameVariablesController::kElementName);
    // Keeps the tables across scene loads, so that the next match finds them by name and does not
    // build a second set.
    holder.DontDestroyOnLoad();
    auto* tables = &holder.AddComponent<StaticGameVariablesController>();
    // Filled in number order, so that entry i is the picture "avatar-i"; the emoji below follow
    // the same rule.
    for (int i = 0; i < art.AvatarCount(); ++i)
        tables->avatars.push_back(art.Get("avatar-" + std::to_string(i)));
    for (int i = 0; i < art.EmojiCount(); ++i)
        tables->emoji.push_back(art.Get("emoji-" + std::to_string(i)));
    return *tables;
}

// Puts the scene together from the back to the front. Nothing can be tapped until it returns, so
// listeners may be connected to components whose fields are filled a few lines later.
void BuildGameScene(World& world, SceneArt& art) {
    (void)world;
    EnsureImageTables(art);
    GameObject& canvas = GameObject::Create("Canvas");
    canvas.AddComponent<Canvas>();
    // Positions count from the centre, so the visible area runs from -360 to 360 across and from
    // -640 to 640 up.
    canvas.transform().sizeDelta = {720, 1280};
    Image& background = AddImage(Child("Background", canvas, {}, {720, 1280}), art, "background");
    background.raycastTarget = false;

    GameObject& gui = GameObject::Create("GameGui", &canvas);
    // Created before the slots and windows because their timers and buttons hold on to this
    // pointer.
    auto* screen = &gui.AddComponent<GameGUIController>();
    screen->WinSound = &gui.AddComponent<AudioSource>();
    screen->myTurnSource = &gui.AddComponent<AudioSource>();
    screen->oppoTurnSource = &gui.AddComponent<AudioSource>();

    Board board = BuildBoard(canvas, art);
    board.controller->GameGui = &gui;
    GameObject& sounds = GameObject::Create("PawnSounds", board.element);
    // One set of sources serves all sixteen pawns: two for steps, and one each for a killed pawn
    // and for reaching home.
    std::vector<AudioSource*> steps = {&sounds.AddComponent<AudioSource>(),
                                       &sounds.AddComponent<AudioSource>()};
    AudioSource& killed = sounds.AddComponent<AudioSource>();
    AudioSource& inHome = sounds.AddComponent<AudioSource>();

    // Maps a slot number to the controller's separately named lists: slot 0 fills Pawns1 and slot
    // 3 fills Pawns4.
    std::vector<GameObject*>* pawnsByColour[GameGUIController::kSlots] = {
        &board.controller->Pawns1, &board.controller->Pawns2, &board.controller->Pawns3,
        &board.controller->Pawns4};
    for (int slot = 0; slot < GameGUIController::kSlots; ++slot) {
        SlotParts parts = BuildSlot(slot, canvas, art, board, *screen, steps, killed, inHome);
        screen->Players[slot] = parts.panel;
        screen->PlayersTimers[slot] = parts.timer;
        screen->PlayersChatBubbles[slot] = parts.bubble;
        screen->PlayersChatBubblesText[slot] = parts.bubbleText;
        screen->PlayersChatBubblesImage[slot] = parts.bubbleImage;
        screen->PlayersDices[slot] = parts.dice;
        screen->PlayersPawns[slot] = parts.pawns;
        screen->HomeLockObjects[slot] = parts.homeLock;
        screen->PlayersAvatarsButton[slot] = parts.avatarButton;
        screen->diceBackgrounds[slot] = parts.diceBackground;
        screen->playersPawnsColors[slot] = parts.pawnColours;
        screen->playersPawnsMultiple[slot] = parts.pawnMultiples;
        screen->unusedYards[slot] = parts.unusedYard;
        // Appended in slot order, so the dice of slot n is entry n, as in screen->PlayersDices.
        board.controller->dice.push_back(parts.dice);
        *pawnsByColour[slot] = parts.pawns.objectsArray;
    }

    Text* firstLabel = nullptr;
    Text* secondLabel = nullptr;
    // BuildPrize sets firstLabel during this call, so the label can be passed on only afterwards.
    // The two pills are 250 wide at -135 and 135, which leaves 20 between them and ends the right
    // one at 260, where the TIP button begins.
    screen->firstPrizeObject = &BuildPrize("FirstPrizeObject", canvas, art, {-135, 580}, firstLabel, "1st");
    screen->SecondPrizeObject = &BuildPrize("SecondPrizeObject", canvas, art, {135, 580}, secondLabel, "2nd");
    screen->firstPrizeText = firstLabel;
    screen->secondPrizeText = secondLabel;

    GameObject& tip = Window("TIP", canvas, art, {600, 300});
    AddText(Child("Text", tip, {}, {560, 260}), "You have finished. Watch the others or leave the match.",
            26);
    AddDimmer(tip, art);
    screen->TIPObject = &tip;
    GameObject& tipButton = Child("TIPButton", canvas, {300, 580}, {80, 80});
    AddImage(tipButton, art, "disc");
    tipButton.AddComponent<Button>().onClick.AddListener([screen] { screen->TIPButton(); });
    tipButton.SetActive(false);
    screen->TIPButtonObject = &tipButton;

    GameObject& chatWindow = Window("ChatWindow", canvas, art, {680, 720});
    screen->ChatWindow = &chatWindow;
    BuildChatWindowContents(chatWindow, art, *screen);
    screen->ChatButton = &TextButton("ChatButton", canvas, art, {280, -590}, {140, 70}, "CHAT",
                                     [screen] { screen->ShowHideChatWindow(); });

    // Lives on the canvas and not on the dialog, so it is active while the dialog is closed and
    // can answer the LEAVE button. The listeners refer to the component itself, which stays in
    // place after this function returns.
    auto& question = canvas.AddComponent<LeaveMatchQuestion>();
    TextButton("LeaveButton", canvas, art, {-280, -590}, {140, 70}, "LEAVE", [&question] { question.Ask(); });
    GameObject& leaveDialog = PopupWindow("LeaveDialog", canvas, art, {600, 320});
    AddText(Child("Text", leaveDialog, {0, 50}, {560, 120}), LeaveMatchQuestion::kQuestion, 28);
    TextButton("NoButton", leaveDialog, art, {-130, -90}, {200, 70}, "STAY",
               [&question] { question.Cancel(); });
    TextButton(
        "YesButton", leaveDialog, art, {130, -90}, {200, 70}, "LEAVE", [&question] { question.Confirm(); },
        Color::FromBytes(226, 64, 72));
    // Both fields are needed before the first tap: the question uses them to show its dialog and
    // to leave the match.
    question.screen = screen;
    question.dialog = &leaveDialog;

    BuildTurnPrompt(canvas, art);

    GameObject& added = Window("AddedFriendWindow", canvas, art, {560, 260});
    AddText(Child("Text", added, {}, {520, 200}), "Friend request sent", 28);
    CloseButton(added, art);
    AddDimmer(added, art);
    screen->addedFriendWindow = &added;
    screen->invitiationDialog = &BuildFriendRequestDialog(canvas, art, added);
    // A local copy for the listener to capture by value, so it does not depend on this function's
    // variables.
    GameObject* request = screen->invitiationDialog;
    screen->onFriendRequest = [request](const std::string& name, const std::string& id) {
        request->GetComponent<PhotonChatListener2>()->showInvitationDialog(name, id, "");
    };

    screen->PlayerInfoWindow = &BuildPlayerInfoWindow(canvas, art, *screen);
    // Found on the holder that BuildPlayerInfoWindow returns. The listener below passes the tapped
    // player's avatar, name and data on to it.
    auto* info = screen->PlayerInfoWindow->GetComponent<PlayerInfoController>();
    screen->onShowPlayerInfo = [info](std::shared_ptr<Sprite> avatar, const std::string& name,
                                      std::shared_ptr<MyPlayerData> data) {
        info->ShowPlayerInfo(std::move(avatar), name, data);
    };
    screen->GameFinishWindow = &BuildFinishWindow(canvas, art, *screen);
    screen->ScreenShotController = &GameObject::Create("ScreenShotController", &canvas);
    BuildHowToPlay(canvas, art);

    // Last, so that it covers everything above the background until the scene has started.
    GameObject& curtain = Child("Curtain", canvas, {}, {720, 1280});
    // The same picture and size as the background at the very back, so lifting the curtain changes
    // only what stands in front of it.
    AddImage(curtain, art, "background");
    curtain.AddComponent<Curtain>();
}

// Only stores the builder under the scene's name; nothing is created yet. The builder refers to
// `art` without owning it, so `art` must live as long as the scene can be loaded.
void RegisterGameScene(World& world, SceneArt& art) {
    world.scenes().Register("GameScene", [&art](World& w) { BuildGameScene(w, art); });
}

} // namespace dc
