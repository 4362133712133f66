/*
 * Keeps a square's list of pawns and each pawn's listedOn pointer in step as pawns arrive and
 * leave.
 */
#include "match/LudoPathObjectController.h"

#include "engine/core/GameObject.h"
#include "engine/ui/Image.h"
#include "match/LudoPawnController.h"

#include <algorithm>

namespace dc {

void LudoPathObjectController::Start() {
    if (auto* picture = gameObject().GetComponent<Image>()) picture->SetEnabled(false);
}

void LudoPathObjectController::AddPawn(LudoPawnController* pawn) {
    pawns.push_back(pawn);
    pawn->listedOn = this;
}

void LudoPathObjectController::RemovePawn(LudoPawnController* pawn) {
    auto found = std::find(pawns.begin(), pawns.end(), pawn);
    if (found == pawns.end()) return;
    pawns.erase(found);
    // A pawn that has since been listed on another square keeps that newer entry.
    if (pawn->listedOn == this) pawn->listedOn = nullptr;
}

} // namespace dc
