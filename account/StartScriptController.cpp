/*
 * Writes the starting coin amounts, 10000 and 2500, into the login texts before showing the
 * splash; a pointer left null is simply skipped.
 */
#include "account/StartScriptController.h"

#include "account/StaticStrings.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/ui/Text.h"

namespace dc {

void StartScriptController::Start() {
    if (facebookCoinsText) facebookCoinsText->text = std::to_string(StaticStrings::initCoinsCountFacebook);
    if (guestCoinsText) guestCoinsText->text = std::to_string(StaticStrings::initCoinsCountGuest);
    Debug::Log("START SCRIPT");
    if (splashCanvas) splashCanvas->SetActive(true);
}

} // namespace dc
