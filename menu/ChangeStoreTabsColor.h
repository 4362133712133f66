#pragma once

#include "engine/core/Component.h"
#include "engine/core/Math.h"

#include <vector>

namespace dc {

class Image;

// The shop's tabs: the selected tab has the normal colour and its panel is shown; the others
// have `otherColor` and their panels are hidden. A tab's panel is the object "Panel" beside it
// (a child of the tab's parent).
class ChangeStoreTabsColor : public Component {
public:
    static constexpr int kFirstSelected = 2;

    std::vector<Image*> tabs;
    Color otherColor = Color::FromBytes(120, 120, 140);

    // Takes the third tab's colour as the normal colour and selects tab 2.
    void Start() override;
    void SetSelectectedTab(int index);

private:
    Color normalColor_ = Color::white();
};

} // namespace dc
