#pragma once

#include "engine/core/Component.h"

#include <array>
#include <memory>
#include <string>
#include <vector>

namespace dc {

class GameObject;
class Image;
class PlayerObject;
class Text;

// The finish window: the seats in finishing order, then the seats still playing, and the prizes.
class GameFinishWindowController : public Component {
public:
    static constexpr int kRows = 4;

    // Hides every row panel.
    void Start() override;

    // Rows from the top: the finished seats in order, then the other seats (which share the
    // remaining places: with two or more of them no place picture is shown; an unfinished seat
    // in row 1 gets no second prize). The local player's row is highlighted.
    void showWindow(const std::vector<std::shared_ptr<PlayerObject>>& playersFinished,
                    const std::vector<std::shared_ptr<PlayerObject>>& otherPlayers, int firstPlacePrize,
                    int secondPlacePrize);

    GameObject* Window = nullptr;
    std::array<GameObject*, kRows> AvatarsMain{};
    std::array<Image*, kRows> AvatarsImage{};
    std::array<Text*, kRows> Names{};
    std::array<GameObject*, kRows> Backgrounds{};
    std::array<GameObject*, kRows> placeIndicators{};
    std::array<GameObject*, 2> PrizeMainObjects{};
    std::array<Text*, 2> prizeText{};
    Text* Headline = nullptr; // the window's title

    // "You won!" for place 1, "2nd place" and so on.
    static std::string ResultText(int place);

private:
    void ShowRow(int row, const PlayerObject& seat);
    void HeadWithLocalResult(const std::vector<std::shared_ptr<PlayerObject>>& playersFinished);
    // Shrinks the window by the rows it does not show (rows keep to its top, buttons to its bottom).
    void FitToRows(int rows);

    float fullHeight_ = -1;
};

} // namespace dc
