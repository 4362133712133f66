#include "match/LudoPathObjectController.h"

#include "engine/core/GameObject.h"
#include "engine/ui/Image.h"

#include <algorithm>

namespace dc {

void LudoPathObjectController::Start() {
    if (auto* picture = gameObject().GetComponent<Image>()) picture->SetEnabled(false);
}

void LudoPathObjectController::AddPawn(LudoPawnController* pawn) {
    pawns.push_back(pawn);
}

void LudoPathObjectController::RemovePawn(LudoPawnController* pawn) {
    auto found = std::find(pawns.begin(), pawns.end(), pawn);
    if (found != pawns.end()) pawns.erase(found);
}

} // namespace dc
