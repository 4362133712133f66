/*
 * Polls the Escape key on each update and quits when it goes down.
 */
#include "menu/QuitOnEscapeOrBack.h"

#include "engine/core/World.h"

namespace dc {

void QuitOnEscapeOrBack::Update() {
    if (world().input().GetKeyDown("Escape")) world().application().Quit();
}

} // namespace dc
