/*
 * Splits the name resource into a list once the component holds the world's single place, and
 * draws distinct names from it on request.
 */
#include "menu/RandomName.h"

#include "matchscreen/ComputerNames.h"
#include "matchscreen/OfflineMatch.h"
#include "menu/SurvivingInstance.h"

namespace dc {

RandomName* RandomName::Instance() {
    return SurvivingInstance<RandomName>::Get();
}

void RandomName::Awake() {
    // An instance that loses the claim skips the split, since its object is being destroyed.
    if (SurvivingInstance<RandomName>::Claim(*this)) nameList = SplitNameList(nameListFile);
}

void RandomName::OnDestroy() {
    SurvivingInstance<RandomName>::Release(*this);
}

std::vector<std::string> RandomName::GetNames(int count) {
    if (count <= 0) return {};
    return DrawDistinctNames(world(), nameList, count);
}

} // namespace dc
