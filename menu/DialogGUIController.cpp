/*
 * Leaves the single-instance bookkeeping to SurvivingInstance: Awake claims the place, OnDestroy
 * releases it and instance looks up the holder.
 */
#include "menu/DialogGUIController.h"

#include "menu/SurvivingInstance.h"

namespace dc {

DialogGUIController* DialogGUIController::instance() {
    return SurvivingInstance<DialogGUIController>::Get();
}

void DialogGUIController::Awake() {
    SurvivingInstance<DialogGUIController>::Claim(*this);
}

void DialogGUIController::OnDestroy() {
    SurvivingInstance<DialogGUIController>::Release(*this);
}

} // namespace dc
