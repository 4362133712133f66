#include "menu/ChangeStoreTabsColor.h"

#include "engine/core/GameObject.h"
#include "engine/ui/Image.h"

namespace dc {

void ChangeStoreTabsColor::Start() {
    if (tabs.size() > 2 && tabs[2]) normalColor_ = tabs[2]->color;
    SetSelectectedTab(kFirstSelected);
}

void ChangeStoreTabsColor::SetSelectectedTab(int index) {
    for (int i = 0; i < static_cast<int>(tabs.size()); ++i) {
        Image* tab = tabs[i];
        if (!tab) continue;
        const bool selected = i == index;
        tab->color = selected ? normalColor_ : otherColor;
        GameObject* holder = tab->gameObject().parent();
        // A hidden panel must not take the taps meant for the shown one, so it is switched off
        // rather than drawn fully transparent.
        if (GameObject* panel = holder ? holder->FindChild("Panel") : nullptr) panel->SetActive(selected);
    }
}

} // namespace dc
